#pragma once

#include "model/Toast.h"

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

class CoreState;
class QLabel;
class QPushButton;

// The application's short message as a pill: the text and, when the message names files, the
// link "Mostrar en el gestor de archivos", which shows them in the file manager and dismisses the
// message. Full (at the bottom of the window, on black with a shadow; a message wider than the
// room there goes on over more lines, so that all of it is read) or compact (one line in the
// action bar of the large view, on a faint accent, shortened with "…"). It draws the toast it is
// given; when a toast comes and goes is the state's business.
class ToastView final : public QWidget
{
    Q_OBJECT

public:
    // Shows files in the file manager, all in one request.
    using Revealer = std::function<void(const QStringList &paths)>;

    struct Look
    {
        double fontPoints = 13;
        int paddingX = 16;
        int paddingY = 10;
        double radius = 10;
        QColor fill;
        QColor border;
        // Room beside and above the pill for its shadow; 0 without one.
        int shadow = 0;
    };

    ToastView(CoreState &state, bool compact, QWidget *parent = nullptr);

    // What fades a toast in and out: its opacity, and the move of that opacity over 0.15 s,
    // eased out, owned by `owner`. Where the toast is shown decides when it fades.
    struct Fade
    {
        QGraphicsOpacityEffect *opacity = nullptr;
        QPropertyAnimation *animation = nullptr;
    };
    static Fade makeFade(ToastView &toast, QObject *owner);

    static Look look(bool compact);
    bool isCompact() const { return m_compact; }

    void setToast(const Toast &toast);
    const Toast &toast() const { return m_toast; }
    // The link, shown only for a toast with files.
    QPushButton *revealButton() const { return m_reveal; }
    QString message() const;
    // The text as drawn, shortened to the room there is.
    QString shownMessage() const;
    // The pill's place in the widget, inside the shadow's room.
    QRect pillRect() const;
    // The room the shadow takes on each side of the pill.
    int shadowRoom() const { return m_look.shadow; }
    // The size it takes in a room `width` wide: its one-line width when that fits, else the
    // room, its message then wrapped (full) or shortened (compact) to it.
    QSize sizeFor(int width) const;

    // Tests: what shows files instead of the file manager.
    void setRevealer(Revealer revealer);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CoreState &m_state;
    bool m_compact = false;
    Look m_look;
    Toast m_toast;
    Revealer m_revealer;
    // An ElidedLabel in the compact toast, a word-wrapped label in the full one.
    QLabel *m_message = nullptr;
    QPushButton *m_reveal = nullptr;
};
