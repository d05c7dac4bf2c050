#include "views/common/Popover.h"

#include <QFrame>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

QFrame *makePopover(const QString &objectName, QWidget *content)
{
    auto *popover = new QFrame(nullptr, Qt::Popup);
    popover->setObjectName(objectName);
    popover->setAttribute(Qt::WA_NoMouseReplay);
    popover->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return popover;
}

void showPopoverBelow(QFrame *popover, const QWidget *anchor)
{
    QPoint at = anchor->mapToGlobal(
        QPoint(anchor->width() / 2 - popover->width() / 2, anchor->height() + 4));
    if (const QScreen *screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        at.setX(std::clamp(at.x(), available.left(),
            std::max(available.left(), available.right() - popover->width())));
        if (at.y() + popover->height() > available.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - popover->height() - 4);
    }
    popover->move(at);
    popover->show();
}
