#pragma once

#include <QList>
#include <QWidget>

class CoreState;
class CloseGlyph;
class LauncherTile;
class QLabel;
class QScrollArea;

// The strip of the function palette: on a wide window a header (the open folder's name and its
// photo count), then the sixteen tiles, then the close button. The tiles show their shortcuts
// when the whole row fits, drop them when it does not, and scroll sideways when even that does
// not fit: a scroll bar under the row then shows that there are more, and the wheel scrolls the
// row. A tile closes the palette and runs its function a moment later.
class LauncherPanel final : public QWidget
{
    Q_OBJECT

public:
    // How the tiles are laid out in the width there is.
    enum class Arrangement {
        withHints,
        compact,
        scrolling,
    };

    explicit LauncherPanel(CoreState &state, QWidget *parent = nullptr);

    // Brings titles and enabled states in line with the state.
    void refresh();
    // Hides the palette; then, 0.14 s later, runs the function of the tile at `index` as the
    // state then stands.
    void run(int index);

    const QList<LauncherTile *> &tiles() const { return m_tiles; }
    bool showsHeader() const;
    Arrangement arrangement() const { return m_arrangement; }
    QLabel *headerTitle() const { return m_headerTitle; }
    QLabel *headerSubtitle() const { return m_headerSubtitle; }
    CloseGlyph *closeButton() const { return m_close; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    CoreState &m_state;
    QWidget *m_header = nullptr;
    QLabel *m_headerTitle = nullptr;
    QLabel *m_headerSubtitle = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QList<LauncherTile *> m_tiles;
    CloseGlyph *m_close = nullptr;
    Arrangement m_arrangement = Arrangement::withHints;
};
