#pragma once

#include "marks/IPTCKey.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class IPTCLibrary;
class IPTCRowLabel;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;

// One text field of the IPTC form: the label column and a single-line field, or for the caption,
// the usage terms and the instructions a multi-line editor (110 high for the caption, 54 for the
// others). The row owns no value: the caller shows its value with setText() and receives the
// user's changes through textEdited(). A keystroke that ends a person code replaces the codes of
// the field from the library's table, the cursor staying where the user types; the names found
// go to personsFound() while the library's addPersons is on. Nothing is written except in answer
// to the user.
class IPTCFieldRow final : public QWidget
{
    Q_OBJECT

public:
    IPTCFieldRow(IPTCKey key, IPTCLibrary &library, QWidget *parent = nullptr);

    IPTCKey key() const { return m_key; }
    // The value shown; setting it writes nothing.
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    // The photos disagree on the field: the empty field says so.
    bool isMixed() const { return m_mixed; }
    void setMixed(bool mixed);
    // The touched mark shows.
    bool isDirty() const;
    void setDirty(bool dirty);
    // A widget after the field (the © button of the copyright row); the row takes it.
    void setExtra(QWidget *extra);

    // The grey text of the empty field.
    QString placeholder() const;
    // One of the two is null.
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_area; }

    static QString mixedPlaceholder();
    // The width at which `edit` shows a text `textWidth` pixels wide whole, in its font.
    static int widthShowing(const QLineEdit &edit, int textWidth);

Q_SIGNALS:
    // The user changed the text into `text` (codes already replaced).
    void textEdited(const QString &text);
    // Names of the people whose codes the last keystroke replaced.
    void personsFound(const QStringList &names);

private:
    void onTyped(const QString &typed, qsizetype cursorFromEnd);
    void show(const QString &text, qsizetype cursorFromEnd);
    void showPlaceholder();

    IPTCKey m_key;
    IPTCLibrary &m_library;
    QString m_text;
    bool m_mixed = false;
    // The multi-line editor's own changes of its text are not the user's.
    bool m_updating = false;
    IPTCRowLabel *m_label = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_area = nullptr;
    QHBoxLayout *m_row = nullptr;
};
