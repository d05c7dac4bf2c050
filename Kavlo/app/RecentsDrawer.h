#pragma once

#include <QList>
#include <QWidget>

class AppState;
class CloseGlyph;
class QLabel;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

// The drawer of the folders opened last, newest first, sliding in from the leading edge of the
// columns row while the state's showRecents is on: a click on a row reopens its folder; "Abrir
// otra carpeta…" asks for another; "Borrar la lista" empties the list. A click beside the drawer
// closes it. From the moment it starts to close it lets every click through.
class RecentsDrawer final : public QWidget
{
    Q_OBJECT

public:
    explicit RecentsDrawer(AppState &state, QWidget *parent = nullptr);

    // The rows shown (one per recent folder), the empty-list text, the two footer buttons.
    QList<QWidget *> rows() const { return m_rows; }
    QLabel *emptyText() const { return m_empty; }
    QPushButton *openOtherButton() const { return m_openOther; }
    QPushButton *clearButton() const { return m_clear; }
    CloseGlyph *closeButton() const { return m_close; }
    QWidget *panel() const { return m_panel; }
    double shown() const { return m_shown; }
    // The length of the drawer's latest movement, in milliseconds.
    int motionMs() const;

    // Closes the drawer; then, when the state can act, opens the folder.
    void choose(const QString &folder);
    // Empties the list, here and in the stored settings; the drawer stays open.
    void clearList();

    // As large as the area it covers.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void follow();
    void rebuildRows();
    void layOutPanel();
    void close();
    void openOther();

    AppState &m_state;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QList<QWidget *> m_rows;
    CloseGlyph *m_close = nullptr;
    QPushButton *m_openOther = nullptr;
    QPushButton *m_clear = nullptr;
    QVariantAnimation *m_animation = nullptr;
    double m_shown = 0;
};
