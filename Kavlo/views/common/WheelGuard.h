#pragma once

#include <QObject>

class QApplication;
class QWidget;

// Keeps the wheel with the page that scrolls. Over a drop-down, a number field or a slider that
// lies on a scrolling page (inside the viewport of a scroll area) and does not have the keyboard
// focus, the wheel scrolls the page and leaves the control's value alone. A control with the
// focus takes the wheel as before, and so does one outside any scrolling page, such as the zoom
// slider of the top bar, whose wheel is its purpose. The wheel alone never gives these controls
// the focus (it would let the next notch change them). One guard watches the whole application.
class WheelGuard final : public QObject
{
    Q_OBJECT

public:
    // Puts the guard on the application; a second call leaves the first guard in place. The
    // guard is a child of the application and can be deleted to take it off.
    static WheelGuard *install(QApplication &application);

    // The drop-down, number field or slider (a scroll bar is none) that `widget` is or is part
    // of; null when none.
    static QWidget *guardedControl(QObject *widget);
    // The viewport of the scroll area whose page holds `widget`; null when it lies on none.
    static QWidget *scrollingPageViewport(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
