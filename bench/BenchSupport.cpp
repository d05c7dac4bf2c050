#include "BenchSupport.h"

#include <QElapsedTimer>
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
