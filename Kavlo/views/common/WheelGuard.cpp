/*
 * Filters every event of the application to decide who gets the wheel. A wheel event over an
 * unfocused guarded control is rebuilt and sent to the viewport of the page around it, and the
 * control never sees it. A Polish event is used to take wheel focus away from such controls before
 * they are used.
 */
#include "views/common/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

bool isGuarded(const QObject *object)
{
    return qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object)
        || (qobject_cast<const QAbstractSlider *>(object)
            && !qobject_cast<const QScrollBar *>(object));
}

QPointer<WheelGuard> &installedGuard()
{
    static QPointer<WheelGuard> guard;
    return guard;
}

} // namespace

WheelGuard *WheelGuard::install(QApplication &application)
{
    QPointer<WheelGuard> &guard = installedGuard();
    // The QPointer turns null when the guard is deleted, so a later call installs a new one.
    if (!guard) {
        guard = new WheelGuard(&application);
        application.installEventFilter(guard);
    }
    return guard;
}

QWidget *WheelGuard::guardedControl(QObject *widget)
{
    // The control itself, or the line edit inside a drop-down or a number field.
    QObject *object = widget;
    // Two steps cover the widget and its parent, enough to get from an inner line edit to its spin
    // box or combo box. The walk stops at a window, so a popup is not taken for part of its owner.
    for (int depth = 0; depth < 2 && object && object->isWidgetType(); ++depth) {
        if (isGuarded(object))
            return static_cast<QWidget *>(object);
        if (static_cast<QWidget *>(object)->isWindow())
            break;
        object = object->parent();
    }
    return nullptr;
}

QWidget *WheelGuard::scrollingPageViewport(QWidget *widget)
{
    for (QWidget *ancestor = widget; ancestor && !ancestor->isWindow();
         ancestor = ancestor->parentWidget()) {
        // Only the viewport counts as the page; a scroll bar beside it, also inside the area, does
        // not lead here.
        const auto *area = qobject_cast<const QAbstractScrollArea *>(ancestor->parentWidget());
        if (area && area->viewport() == ancestor)
            return ancestor;
    }
    return nullptr;
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        // A control the wheel gives the focus to would take the next notch.
        if (isGuarded(watched)) {
            auto *control = static_cast<QWidget *>(watched);
            if (control->focusPolicy() == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
        }
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    QWidget *control = guardedControl(watched);
    if (!control)
        return false;
    const QWidget *focused = QApplication::focusWidget();
    // The focus may sit on a child, such as the line edit of an editable combo box, and still
    // counts as the control's own.
    if (focused && (focused == control || control->isAncestorOf(focused)))
        return false;
    QWidget *viewport = scrollingPageViewport(control);
    if (!viewport)
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    // The local position is mapped to the viewport while the global one stays as it was.
    QWheelEvent page(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
        wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
        wheel->phase(), wheel->inverted(), wheel->source());
    page.setTimestamp(wheel->timestamp());
    QCoreApplication::sendEvent(viewport, &page);
    event->accept();
    // Returning true stops delivery, so the control's value stays put.
    return true;
}
