#pragma once

#include <QSet>
#include <QWidget>

class CoreState;
class ClientSelection;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// The client selection window: the client's message pasted on the left, on the right the
// counters and one row per token with the photos it designates, and under them the action bar
// that marks, shows only and selects the chosen photos. Closes through its dialog: "Cancelar"
// and Escape reject it, applying accepts it.
class ClientSelectionSheet final : public QWidget
{
    Q_OBJECT

public:
    // A counter of the results column; hidden tiles are not shown.
    struct Tile
    {
        QWidget *frame = nullptr;
        QLabel *value = nullptr;
    };

    ClientSelectionSheet(CoreState &state, QDialog &dialog);
    ~ClientSelectionSheet() override;

    ClientSelection &selection() const { return *m_selection; }
    QPlainTextEdit *editor() const { return m_editor; }
    QWidget *messageColumn() const { return m_messageColumn; }
    QPushButton *pasteButton() const { return m_paste; }
    QPushButton *clearButton() const { return m_clear; }
    const Tile &numbersTile() const { return m_numbers; }
    const Tile &foundTile() const { return m_found; }
    const Tile &severalTile() const { return m_several; }
    const Tile &missingTile() const { return m_missing; }
    QPushButton *copyButton() const { return m_copy; }
    // The empty state while there is no match, else the list.
    bool showsList() const;
    QListView *list() const { return m_list; }
    QComboBox *colorMenu() const { return m_colorMenu; }
    QCheckBox *selectBox() const { return m_selectBox; }
    QCheckBox *filterBox() const { return m_filterBox; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *applyButton() const { return m_apply; }

private:
    CoreState &m_state;
    QDialog &m_dialog;
    ClientSelection *m_selection = nullptr;
    QWidget *m_messageColumn = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QPushButton *m_paste = nullptr;
    QPushButton *m_clear = nullptr;
    Tile m_numbers;
    Tile m_found;
    Tile m_several;
    Tile m_missing;
    QPushButton *m_copy = nullptr;
    QStackedWidget *m_results = nullptr;
    QListView *m_list = nullptr;
    QComboBox *m_colorMenu = nullptr;
    QCheckBox *m_selectBox = nullptr;
    QCheckBox *m_filterBox = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;

    QWidget *makeHeader();
    QWidget *makeMessageColumn(int width);
    QWidget *makeResultsColumn();
    Tile makeTile(const QString &label, const QColor &color, QWidget *parent);
    QWidget *makeActionBar();
    void refresh();
    void paste();
    void copyMissing();
    // Asks the image pipeline for the thumbnails of the chips shown that the memory cache does
    // not hold (photos the grid never drew, or whose thumbnails it has dropped since); the list
    // is drawn again as each one arrives.
    void loadChipThumbs();

    // Thumbnail keys asked for and not yet answered.
    QSet<QString> m_thumbsAsked;
};
