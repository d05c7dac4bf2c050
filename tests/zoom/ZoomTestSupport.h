/*
 * Drives a ZoomImageView from a test and reads back what it does. A test builds the fixture with a
 * size, turns a picture into params, and hands those to the view itself. Zoom callbacks then
 * append current and fit values to a shared list, while mouse events go straight to the viewport
 * and the coordinate helpers turn view state into document points.
 */
#pragma once

#include "views/preview/ZoomImageView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A zoom view shown off screen at a chosen size, with its reports collected.
struct ZoomViewFixture
{
    using Report = std::pair<double, double>;

    explicit ZoomViewFixture(QSize viewSize)
        : view(std::make_unique<ZoomImageView>())
    {
        view->resize(viewSize);
        view->show();
        reports = std::make_shared<std::vector<Report>>();
    }

    static QImage picture(QSize size, QColor colour = Qt::gray)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    ZoomImageView::Params params(const QImage &image, QSize logical = QSize()) const
    {
        ZoomImageView::Params p;
        p.image = image;
        // A default QSize is invalid, so the image's own size is used; 0 by 0 counts as valid and
        // is kept.
        p.logicalSize = logical.isValid() ? logical : image.size();
        p.controlled = false;
        // The callback holds its own reference to the list, so it can still append after the
        // fixture is gone.
        p.onZoom = [shared = reports](
                       double current, double fit) { shared->emplace_back(current, fit); };
        return p;
    }

    // Lets queued reports arrive.
    static void drain()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            // The condition is tested before the clock, so one that already holds returns true
            // without waiting.
            if (timer.elapsed() > timeoutMs)
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    // The document point under a point of the viewport.
    QPointF documentPoint(QPointF viewportPoint) const
    {
        // With the image's left edge at 50 and magnification 2, viewport x 150 gives (150 - 50) /
        // 2 = 50.
        return (viewportPoint - view->imageRect().topLeft()) / view->magnification();
    }

    QPointF visibleMiddle() const
    {
        const QPointF c = view->visibleCenter();
        return QPointF(c.x() * view->documentSize().width(), c.y() * view->documentSize().height());
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) const
    {
        QWidget *target = view->viewport();
        // Qt reports the buttons held after the event, so a release has none, while a move names
        // no changed button but still lists the held one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, at, target->mapToGlobal(at),
            type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    void drag(QPointF from, QPointF to) const
    {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }

    std::unique_ptr<ZoomImageView> view;
    std::shared_ptr<std::vector<Report>> reports;
};
