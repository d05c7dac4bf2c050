// The metadata pass of a folder load beside the reference readers, on the same files in the same
// run: 1,000 camera JPEG files read on all cores in chunks of 48, applied to their photos on the
// main thread, beside `exiftool -fast -n -j` and `exiv2 -q -pa` over the same files (each one
// process for all files).

#include "BenchSupport.h"

#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

// The camera JPEGs of the shared samples (real Exif, maker notes, IPTC, GPS), beside the tree.
QStringList sampleJpegs()
{
    const QDir samples(QStringLiteral(KAVLO_SOURCE_DIR "/tests/fixtures/exiftool"));
    QStringList files;
    for (const QString &name : samples.entryList({ QStringLiteral("*.jpg") }, QDir::Files))
        files.append(samples.filePath(name));
    return files;
}

QStringList thousandJpegs(const QTemporaryDir &dir)
{
    const QStringList sources = sampleJpegs();
    QStringList files;
    if (sources.isEmpty())
        return files;
    for (int i = 0; i < 1000; ++i) {
        const QString target
            = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile::copy(sources.at(i % sources.size()), target);
        files.append(target);
    }
    return files;
}

// One whole pass over fresh photos of the files, until the last chunk is applied.
double metadataPass(AppState &state, const QStringList &files)
{
    AppState::PhotoList photos;
    photos.reserve(files.size());
    for (const QString &file : files) {
        ScannedItem item;
        item.url = file;
        item.previewURL = file;
        item.files = { file };
        photos.append(Photo::make(item));
    }
    state.setPhotos(photos);

    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    bool finished = false;
    state.loadMetadata(photos, false, [&] {
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    benchmark::DoNotOptimize(photos.last()->meta());
    return seconds;
}

void BM_MetadataPass(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList files = thousandJpegs(dir);
    if (files.isEmpty()) {
        state.SkipWithError("the shared sample JPEG files are not beside the tree");
        return;
    }
    Preferences preferences(dir.filePath(QStringLiteral("settings.json")));
    AppState appState(preferences);
    metadataPass(appState, files); // the same warm page cache for all
    for (auto _ : state)
        benchmark::DoNotOptimize(metadataPass(appState, files));

    double kavlo = 1e9;
    double exiftool = 1e9;
    double exiv2 = 1e9;
    const QStringList exiftoolArguments
        = QStringList { QStringLiteral("-fast"), QStringLiteral("-n"), QStringLiteral("-j") }
        + files;
    const QStringList exiv2Arguments
        = QStringList { QStringLiteral("-q"), QStringLiteral("-pa") } + files;
    for (int run = 0; run < 3; ++run) {
        kavlo = qMin(kavlo, metadataPass(appState, files));
        // Both tools may exit non-zero for a file without metadata; their time counts the same.
        QElapsedTimer timer;
        timer.start();
        BenchSupport::timeCommand(QStringLiteral("exiftool"), exiftoolArguments);
        exiftool = qMin(exiftool, double(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        BenchSupport::timeCommand(QStringLiteral("exiv2"), exiv2Arguments);
        exiv2 = qMin(exiv2, double(timer.nsecsElapsed()) / 1e9);
    }
    const QString what = QStringLiteral("metadata pass over %1 JPEG files on %2 threads")
                             .arg(files.size())
                             .arg(QThread::idealThreadCount());
    BenchSupport::printComparison(what, kavlo, QStringLiteral("exiftool -fast -n -j"), exiftool);
    BenchSupport::printComparison(what, kavlo, QStringLiteral("exiv2 -q -pa"), exiv2);
}

} // namespace

BENCHMARK(BM_MetadataPass)->Iterations(3)->Unit(benchmark::kMillisecond);
