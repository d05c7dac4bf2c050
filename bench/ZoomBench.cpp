// The zoomable image view painting a 6000 x 4000 image in a 1400 x 900 view, offscreen: the
// time of one frame's paint at fit and while panning at 100 %, once the view's chain of
// halvings for the image has been built, and of the first frame after the provisional image
// (1500 x 1000, standing for the whole photo) is swapped for the final one, drawn before the
// final image's chain exists. Reference in the same run: a plain drawPixmap of
// a view-sized pixmap through the same repaint (the floor). Goal: each within 2 times the floor.

#include "BenchSupport.h"

#include "views/preview/ZoomImageView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTextStream>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

const QSize kViewSize(1400, 900);
const QSize kImageSize(6000, 4000);
constexpr int kFrames = 200;

// A widget whose paint is one drawPixmap of a pixmap its own size.
class FloorView final : public QWidget
{
public:
    explicit FloorView(const QPixmap &pixmap)
        : m_pixmap(pixmap)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_pixmap);
    }

private:
    QPixmap m_pixmap;
};

double median(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return times.isEmpty() ? 0 : times.at(times.size() / 2);
}

// The time of one repaint of the widget, in milliseconds.
double paintOnce(QWidget *widget)
{
    QElapsedTimer clock;
    clock.start();
    widget->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Paints until the view draws from what was made for its image and magnification.
void settle(ZoomImageView &view)
{
    for (int i = 0; i < 5; ++i) {
        view.viewport()->repaint();
        if (!view.renderingPending())
            return;
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&view, &ZoomImageView::renderingReady, &loop, &QEventLoop::quit);
        deadline.start(30000);
        loop.exec();
    }
}

void print(const QString &what, double kavlo, double floor)
{
    QTextStream(stdout) << what
                        << QStringLiteral(": kavlo paint median %1 ms, drawPixmap floor median "
                                          "%2 ms, ratio %3")
                               .arg(QString::number(kavlo, 'f', 3), QString::number(floor, 'f', 3),
                                   QString::number(floor > 0 ? kavlo / floor : 0, 'f', 2))
                        << Qt::endl;
}

void BM_ZoomPaint(benchmark::State &state)
{
    const QImage final = BenchSupport::photoLike(kImageSize);
    const QImage provisional
        = final.scaled(1500, 1000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    for (auto _ : state) {
        FloorView floor(QPixmap::fromImage(BenchSupport::photoLike(kViewSize)));
        floor.resize(kViewSize);
        floor.show();
        QCoreApplication::processEvents();
        QList<double> floorTimes;
        for (int i = 0; i < kFrames; ++i)
            floorTimes.append(paintOnce(&floor));

        ZoomImageView view;
        view.resize(kViewSize);
        view.show();
        QCoreApplication::processEvents();
        ZoomImageView::Params params;
        params.controlled = false;
        params.logicalSize = kImageSize;
        params.perfURL = QStringLiteral("/fotos/IMG_1.jpg");
        params.image = provisional;
        view.setParams(params);
        settle(view);

        // The swap: the final image of the file replaces its provisional one at the same size;
        // each time a new image, whose halvings are not made yet.
        const QImage finals[] = { final, final.copy() };
        QList<double> swapTimes;
        for (int i = 0; i < 10; ++i) {
            params.image = provisional;
            view.setParams(params);
            settle(view);
            params.image = finals[i % 2];
            QElapsedTimer clock;
            clock.start();
            view.setParams(params);
            view.viewport()->repaint();
            swapTimes.append(double(clock.nsecsElapsed()) / 1e6);
            settle(view);
        }
        params.image = final;
        view.setParams(params);
        settle(view);

        QList<double> fitTimes;
        for (int i = 0; i < kFrames; ++i)
            fitTimes.append(paintOnce(view.viewport()));

        view.setZoom(100.0, QPointF(0.2, 0.2));
        settle(view);
        QList<double> panTimes;
        for (int i = 0; i < kFrames; ++i) {
            view.centerOn(QPointF(0.2 + i * 0.005, 0.2 + i * 0.003));
            panTimes.append(paintOnce(view.viewport()));
        }

        const double floorMedian = median(floorTimes);
        print(QStringLiteral("Zoom view at fit"), median(fitTimes), floorMedian);
        print(QStringLiteral("Zoom view panning at 100 %"), median(panTimes), floorMedian);
        print(QStringLiteral("Zoom view swap of the final image, its first frame"),
            median(swapTimes), floorMedian);
        state.counters["fit_ms"] = median(fitTimes);
        state.counters["pan_ms"] = median(panTimes);
        state.counters["floor_ms"] = floorMedian;
    }
}

} // namespace

BENCHMARK(BM_ZoomPaint)->Iterations(1)->Unit(benchmark::kMillisecond);
