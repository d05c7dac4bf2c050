#pragma once

#include "marks/IPTCKey.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class CoreState;
class IPTCFieldRow;
class IPTCLibrary;
class IPTCListRow;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SegmentedPicker;

// The templates tab of the IPTC window: the library's templates in a column (the card import's
// one marked with the card symbol) with "Plantilla nueva", "Duplicar" and "Borrar" under it, and
// the selected template's editor beside it: its name, the card-import switch, the apply button
// and all 29 fields in the photos tab's six cards, with the list-mode choice always shown. Every
// edit is written to the library at once (and so saved); there is no save, cancel or undo. The
// editor is bound to the template's id, so an edit that arrives after the templates changed
// never lands in another template. The selection starts empty each time the tab is made and
// falls on the first template when the tab is shown.
class IPTCTemplatesTab final : public QWidget
{
    Q_OBJECT

public:
    // `dismiss` closes the window.
    IPTCTemplatesTab(CoreState &state, IPTCLibrary &library, std::function<void()> dismiss,
        QWidget *parent = nullptr);
    ~IPTCTemplatesTab() override;

    const std::optional<QUuid> &selected() const { return m_selected; }
    // A click in the column; none clears it.
    void setSelected(const std::optional<QUuid> &id);

    // The column's operations.
    void addTemplate();
    void duplicateSelectedTemplate();
    void deleteSelectedTemplate();
    void selectFirstIfNone();
    // Applies the template with that id, as it is now, to the selected photos and closes the
    // window; with no photos it says so and the window stays.
    void applyToSelection(const QUuid &id);
    // "Aplicar a la imagen actual" or "Aplicar a n imágenes".
    QString applyLabel() const;

    // What the tab shows, for tests.
    QListWidget *templateList() const { return m_list; }
    QStringList rowNames() const;
    // The row of the card import's template, or -1.
    int markedRow() const;
    QToolButton *addButton() const { return m_add; }
    QToolButton *duplicateButton() const { return m_duplicate; }
    QToolButton *deleteButton() const { return m_delete; }
    bool isShowingEmptyState() const;
    // The editor's parts; null while the empty state shows.
    QLineEdit *nameField() const { return m_name; }
    QCheckBox *ingestSwitch() const { return m_ingest; }
    QPushButton *applyButton() const { return m_apply; }
    SegmentedPicker *listModePicker() const { return m_listMode; }
    IPTCFieldRow *fieldRow(IPTCKey key) const { return m_fieldRows.value(key); }
    IPTCListRow *listRow(IPTCKey key) const { return m_listRows.value(key); }
    QLabel *closingNote() const { return m_note; }
    // The template the editor was built for.
    const std::optional<QUuid> &editorID() const { return m_editorID; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeColumn();
    QWidget *makeEmptyState();
    QWidget *makeEditor(const QUuid &id);
    QWidget *makeHeader(const QUuid &id, QWidget *parent);
    QWidget *makeForm(const QUuid &id, QWidget *parent);
    void showList();
    void showPane();
    void showValues();
    void showApply();

    CoreState &m_state;
    IPTCLibrary &m_library;
    std::function<void()> m_dismiss;
    std::optional<QUuid> m_selected;

    QListWidget *m_list = nullptr;
    QToolButton *m_add = nullptr;
    QToolButton *m_duplicate = nullptr;
    QToolButton *m_delete = nullptr;
    QStackedWidget *m_pane = nullptr;
    QWidget *m_editor = nullptr;
    std::optional<QUuid> m_editorID;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_ingest = nullptr;
    QPushButton *m_apply = nullptr;
    SegmentedPicker *m_listMode = nullptr;
    QLabel *m_note = nullptr;
    QHash<IPTCKey, IPTCFieldRow *> m_fieldRows;
    QHash<IPTCKey, IPTCListRow *> m_listRows;
};
