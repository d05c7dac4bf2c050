#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class IPTCLibrary;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The person-codes tab of the IPTC window: the library's code lists in a column (each with its
// "Activa" switch and its number of codes), "Lista nueva" and delete under it, the library-wide
// switch that also puts the names in "Personas en la imagen", and the selected list's editor
// beside it: name, search, import and paste, one row per code (code, text, delete), "Añadir
// código" and a test line that expands what the user writes with the active codes. Every edit is
// written to the library at once (the code table rebuilt, the file saved); there is no save,
// cancel or undo. The editor, its rows and the switches are bound to the ids of their list and
// entry, so an edit that arrives after the lists changed never lands elsewhere. The selection,
// search and test texts start empty each time the tab is made; the first list is selected when
// the tab is shown.
class IPTCCodesTab final : public QWidget
{
    Q_OBJECT

public:
    // The file to import, chosen by the user; empty when the dialog was cancelled.
    using FileChooser = std::function<QString(QWidget *parent)>;
    // The clipboard's plain text; a null string when it holds none.
    using ClipboardText = std::function<QString()>;

    explicit IPTCCodesTab(IPTCLibrary &library, QWidget *parent = nullptr);
    ~IPTCCodesTab() override;

    // Stand-ins for the dialog and the clipboard (tests).
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void setClipboardText(ClipboardText clipboard) { m_clipboard = std::move(clipboard); }

    const std::optional<QUuid> &selected() const { return m_selected; }
    // A click in the column; none clears it.
    void setSelected(const std::optional<QUuid> &id);
    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    const QString &test() const { return m_test; }
    void setTest(const QString &test);

    // The tab's operations.
    void addList();
    void deleteSelectedList();
    void selectFirstIfNone();
    void addEntry();
    void importFile();
    void pasteCodes();

    // What the tab shows, for tests.
    QListWidget *listColumn() const { return m_lists; }
    QStringList rowNames() const;
    // The switch and the count of row `row`.
    QCheckBox *rowSwitch(int row) const;
    QString rowCount(int row) const;
    QToolButton *addButton() const { return m_add; }
    QToolButton *deleteButton() const { return m_delete; }
    QCheckBox *addPersonsSwitch() const { return m_addPersons; }
    QPushButton *firstListButton() const { return m_firstList; }
    bool isShowingEmptyState() const;
    // The editor's parts; null while the empty state shows.
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *searchField() const { return m_searchField; }
    QLineEdit *testField() const { return m_testField; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *pasteButton() const { return m_paste; }
    QPushButton *addEntryButton() const { return m_addEntry; }
    // The full text of the test line (the label may show it elided).
    const QString &testResult() const { return m_testResult; }
    QLabel *testLine() const { return m_testLine; }
    // The entry rows shown, in order.
    int entryRowCount() const { return int(m_rows.size()); }
    QLineEdit *codeField(int row) const;
    QLineEdit *textField(int row) const;
    QToolButton *entryDeleteButton(int row) const;
    // The list the editor was built for.
    const std::optional<QUuid> &editorID() const { return m_editorID; }

    // The example person the placeholders and help texts show.
    static QString examplePerson();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct EntryRow
    {
        QUuid id;
        QWidget *row = nullptr;
        QLineEdit *code = nullptr;
        QLineEdit *text = nullptr;
        QToolButton *remove = nullptr;
    };

    QWidget *makeColumn();
    QWidget *makeEmptyState();
    QWidget *makeEditor(const QUuid &id);
    EntryRow makeEntryRow(const QUuid &listID, const QUuid &entryID);
    void showLists();
    void showPane();
    void showEditor();
    void showRows();
    void showTestLine();

    IPTCLibrary &m_library;
    FileChooser m_chooseFile;
    ClipboardText m_clipboard;
    std::optional<QUuid> m_selected;
    QString m_search;
    QString m_test;
    QString m_testResult;

    QListWidget *m_lists = nullptr;
    QToolButton *m_add = nullptr;
    QToolButton *m_delete = nullptr;
    QCheckBox *m_addPersons = nullptr;
    QStackedWidget *m_pane = nullptr;
    QPushButton *m_firstList = nullptr;
    QWidget *m_editor = nullptr;
    std::optional<QUuid> m_editorID;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_searchField = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_paste = nullptr;
    QWidget *m_rowsHolder = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<EntryRow> m_rows;
    QPushButton *m_addEntry = nullptr;
    QLineEdit *m_testField = nullptr;
    QLabel *m_testLine = nullptr;
};
