#pragma once

#include "iptc/IPTCTemplate.h"
#include "marks/IPTCKey.h"
#include "views/common/SegmentedPicker.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class FlowLayout;
class IPTCLibrary;
class IPTCRowLabel;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// One list field of the IPTC form (keywords, persons): the label column, the items as chips
// that wrap like words (each with a button that removes it), an entry that adds what is typed
// on Return or as soon as it holds a "," or ";" (person codes replaced), and up to six of the
// caller's suggestions that start with the entry. The row owns no value: the caller shows the
// items with setItems() and receives the user's changes through itemsEdited(). The entry's text
// stays in the row; it is never handed over uncommitted.
class IPTCListRow final : public QWidget
{
    Q_OBJECT

public:
    IPTCListRow(IPTCKey key, IPTCLibrary &library, QWidget *parent = nullptr);

    IPTCKey key() const { return m_key; }
    const QStringList &items() const { return m_items; }
    // Shows the items; writes nothing.
    void setItems(const QStringList &items);
    bool isMixed() const { return m_mixed; }
    void setMixed(bool mixed);
    bool isDirty() const;
    void setDirty(bool dirty);
    // What the entry may offer, in the caller's order.
    void setSuggestions(const QStringList &suggestions);

    QLineEdit *entry() const { return m_entry; }
    // The texts of the chips and of the suggestion buttons shown.
    QStringList chipTexts() const;
    QStringList shownSuggestions() const;
    // The remove button of the chip with that text; null when there is none.
    QPushButton *removeButton(const QString &item) const;
    QPushButton *suggestionButton(const QString &suggestion) const;

    // The two segments of a list-mode picker: "Añadir a las que tenga" (add), then "Sustituir
    // las que tenga" (replace), each standing for its mode's number.
    static QList<SegmentedPicker::Choice> listModeSegments();
    static QString listModeText(IPTCListMode mode);
    static QString mixedPlaceholder();

Q_SIGNALS:
    // The user changed the items into `items`.
    void itemsEdited(const QStringList &items);

private:
    void write(const QStringList &items);
    void commitDraft();
    void showChips();
    void showSuggestions();

    IPTCKey m_key;
    IPTCLibrary &m_library;
    QStringList m_items;
    QStringList m_suggestions;
    bool m_mixed = false;
    IPTCRowLabel *m_label = nullptr;
    QWidget *m_chips = nullptr;
    FlowLayout *m_flow = nullptr;
    QLineEdit *m_entry = nullptr;
    QWidget *m_suggestionRow = nullptr;
    QHBoxLayout *m_suggestionLayout = nullptr;
};
