#pragma once

#include <QObject>
#include <QPointer>

class QApplication;
class QWidget;

// Gives the keys back when a window of the application closes. When the window that has the
// keyboard focus (a sheet, the help window, any window or dialog of the application) is hidden,
// the window it belongs to takes the focus again when it is on show, else the main window, with
// the focus on the control it had before. Without it the focus would go wherever the desktop
// puts it, and the next keys would be lost. Popups, menus and tooltips are left to Qt. One guard
// watches the whole application.
class FocusReturn final : public QObject
{
    Q_OBJECT

public:
    // Puts the guard on the application, returning the focus to `mainWindow` by default; a second
    // call only changes that window. The guard is a child of the application and can be deleted
    // to take it off.
    static FocusReturn *install(QApplication &application, QWidget &mainWindow);

    // The window that takes the focus when `closing` is hidden while it has the focus: its
    // owner's window when that is on show, else `mainWindow` when that is on show; null when
    // none is, or for the main window itself and for popups, menus and tooltips.
    static QWidget *returnTarget(const QWidget &closing, QWidget *mainWindow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;

    QPointer<QWidget> m_mainWindow;
};
