// Reading track files.

#include "BenchSupport.h"

#include "geo/GPXParser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A day's walk: one point a second, with altitude.
QByteArray longTrack(int points)
{
    QByteArray text = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"kavlo\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>día</name><trkseg>\n";
    // UTC makes Qt::ISODate end each time in Z, and addSecs carries over midnight: point 199,999
    // falls two days later, at 13:33:19Z.
    const QDateTime start(QDate(2024, 5, 1), QTime(6, 0), Qt::UTC);
    for (int i = 0; i < points; ++i) {
        // Seven decimals keep the 1e-6 degree step, so neighbouring points stay distinct; the
        // altitude climbs from 100.0 to 149.9 and starts again every 500 points.
        text += "<trkpt lat=\"" + QByteArray::number(43.0 + i * 1e-6, 'f', 7) + "\" lon=\""
            + QByteArray::number(-8.0 - i * 1e-6, 'f', 7) + "\"><ele>"
            + QByteArray::number(100 + (i % 500) * 0.1, 'f', 1) + "</ele><time>"
            + start.addSecs(i).toString(Qt::ISODate).toLatin1() + "</time></trkpt>\n";
    }
    return text + "</trkseg></trk></gpx>\n";
}

void BM_TrackRead(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("día.gpx"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(longTrack(200'000));
    // Closing flushes QFile's buffer, so both readers find the whole track on disk.
    file.close();

    qsizetype points = 0;
    for (auto _ : state) {
        const auto track = GPXParser::readTrackFile(path);
        // A failed read counts as 0 points, which then shows in the printed line.
        points = track ? track->points.size() : 0;
        benchmark::DoNotOptimize(points);
    }
    // One more read, timed by hand outside the loop, gives the seconds to set beside a single
    // gpsbabel run, whose time also covers writing the CSV.
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(GPXParser::readTrackFile(path));
    const double kavlo = double(timer.nsecsElapsed()) / 1e9;
    const double gpsbabel = BenchSupport::timeCommand(QStringLiteral("gpsbabel"),
        { QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"), path,
            QStringLiteral("-o"), QStringLiteral("unicsv"), QStringLiteral("-F"),
            dir.filePath(QStringLiteral("out.csv")) });
    BenchSupport::printComparison(QStringLiteral("GPX of %1 points read and sorted").arg(points),
        kavlo, QStringLiteral("gpsbabel -o unicsv"), gpsbabel);
}

} // namespace

// The fixed count keeps the library from calling the function again with growing counts, which
// would rebuild the track and rerun gpsbabel.
BENCHMARK(BM_TrackRead)->Iterations(3)->Unit(benchmark::kMillisecond);
