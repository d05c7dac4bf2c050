#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTextStream>

double BenchSupport::timeCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1))
        return -1;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return seconds;
}

void BenchSupport::printComparison(const QString &what, double kavloSeconds, const QString &tool, double toolSeconds)
{
    QTextStream out(stdout);
    out << what << ": kavlo " << QString::number(kavloSeconds, 'f', 4) << " s, " << tool << ' '
        << QString::number(toolSeconds, 'f', 4) << " s, ratio "
        << (toolSeconds > 0 ? QString::number(kavloSeconds / toolSeconds, 'f', 2) : QStringLiteral("n/a"))
        << Qt::endl;
}

QImage BenchSupport::photoLike(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(40, 90, 150));
    gradient.setColorAt(1, QColor(200, 170, 120));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor((i * 37) % 255, (i * 91) % 255, (i * 53) % 255));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(
            QPointF((i * 97) % size.width(), (i * 61) % size.height()), 10 + i % 40, 8 + i % 30);
    }
    return image;
}
