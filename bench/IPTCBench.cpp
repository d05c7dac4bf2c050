// Writing and reading IPTC over many large photos beside exiftool, on the same files in the same
// run: a one-field template (the city) applied to 500 copies of a 24-megapixel JPEG through the
// write run, beside `exiftool -overwrite_original -XMP-photoshop:City=X` over the same number of
// copies in one process; then the IPTC editor's read of them, beside
// `exiftool -j -XMP:all -IPTC:all` in one process.

#include "BenchSupport.h"

#include "iptc/IPTCEditor.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/WriteIPTC.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kCopies = 500;

QStringList copies(const QString &source, const QTemporaryDir &dir, const QString &prefix)
{
    QStringList files;
    for (int i = 0; i < kCopies; ++i) {
        const QString target
            = dir.filePath(prefix + QStringLiteral("_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile::copy(source, target);
        files.append(target);
    }
    return files;
}

PhotoList photosOf(const QStringList &files)
{
    PhotoList photos;
    for (const QString &file : files) {
        ScannedItem item;
        item.url = file;
        item.previewURL = file;
        item.files = { file };
        photos.append(Photo::make(item));
    }
    return photos;
}

void BM_IPTCWrite(benchmark::State &benchmarkState)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.jpg"));
    BenchSupport::photoLike(QSize(6000, 4000)).save(source, "JPEG", 92);
    const QStringList kavloFiles = copies(source, dir, QStringLiteral("K"));
    const QStringList toolFiles = copies(source, dir, QStringLiteral("E"));
    // The copies reach the disk before either side is timed: otherwise their writing back
    // falls on whichever runs first.
    ::sync();
    const PhotoList photos = photosOf(kavloFiles);

    for (auto _ : benchmarkState) {
        const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
        CoreState &state = *held;
        IPTCData city;
        city.setText(IPTCKey::city, QStringLiteral("X"));
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        writeIPTC(state, photos, QStringLiteral("Aplicando"),
            templateTransform(city, { IPTCKey::city }, IPTCListMode::add, {}, false),
            [&loop] { loop.quit(); });
        loop.exec();
        const double kavloWrite = timer.elapsed() / 1000.0;

        QStringList arguments { QStringLiteral("-overwrite_original"),
            QStringLiteral("-XMP-photoshop:City=X") };
        const double toolWrite
            = BenchSupport::timeCommand(QStringLiteral("exiftool"), arguments + toolFiles);
        BenchSupport::printComparison(
            QStringLiteral("one-field template on %1 JPEGs of 24 MP").arg(kCopies), kavloWrite,
            QStringLiteral("exiftool -overwrite_original -XMP-photoshop:City=X"), toolWrite);

        IPTCEditor editor(IPTCLibrary::shared());
        QEventLoop reading;
        QObject::connect(&editor, &IPTCEditor::loadingChanged, &reading, &QEventLoop::quit);
        timer.restart();
        editor.load(photos);
        reading.exec();
        const double kavloRead = timer.elapsed() / 1000.0;
        const double toolRead = BenchSupport::timeCommand(QStringLiteral("exiftool"),
            QStringList {
                QStringLiteral("-j"), QStringLiteral("-XMP:all"), QStringLiteral("-IPTC:all") }
                + toolFiles);
        BenchSupport::printComparison(
            QStringLiteral("the editor's read of %1 JPEGs of 24 MP").arg(kCopies), kavloRead,
            QStringLiteral("exiftool -j -XMP:all -IPTC:all"), toolRead);
        benchmarkState.SetIterationTime(kavloWrite);
    }
}
BENCHMARK(BM_IPTCWrite)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Peak resident memory of this process in MiB (VmHWM) and what it holds now (VmRSS).
double statusMB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = field + QByteArray(":");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).simplified().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The peak memory of an IPTC write over many large photos beside exiftool's: the city written
// into `count` copies of a camera-like 24-megapixel JPEG, (1) by the write run in this process
// (the photos written several at once, as the application does), measured as the growth of the
// peak resident memory over what the process held before; (2) by `kavlo-probe iptc save` over
// the same number of copies, a process of its own, measured whole (wait4); beside
// `exiftool -overwrite_original -XMP-photoshop:City=X` over as many copies, measured whole.
void BM_IPTCWriteMemory(benchmark::State &benchmarkState)
{
    const int count = int(benchmarkState.range(0));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.jpg"));
    if (!BenchSupport::makePhotoJpeg(source)) {
        benchmarkState.SkipWithError("cannot make the photo");
        return;
    }
    const auto copiesIn = [&](const QString &name) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString file = QDir(folder).filePath(
                QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            QFile::copy(source, file);
            files.append(file);
        }
        return files;
    };
    const QStringList runFiles = copiesIn(QStringLiteral("run"));
    const QStringList probeFiles = copiesIn(QStringLiteral("probe"));
    const QStringList toolFiles = copiesIn(QStringLiteral("exiftool"));
    ::sync();
    const PhotoList photos = photosOf(runFiles);
    const QString home = dir.filePath(QStringLiteral("home"));
    const QStringList environment { QStringLiteral("XDG_CONFIG_HOME=") + home + "/config",
        QStringLiteral("XDG_CACHE_HOME=") + home + "/cache",
        QStringLiteral("XDG_DATA_HOME=") + home + "/data",
        QStringLiteral("QT_QPA_PLATFORM=offscreen") };

    for (auto _ : benchmarkState) {
        const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
        CoreState &state = *held;
        IPTCData city;
        city.setText(IPTCKey::city, QStringLiteral("X"));
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const double residentBefore = statusMB("VmRSS");
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        writeIPTC(state, photos, QStringLiteral("Aplicando"),
            templateTransform(city, { IPTCKey::city }, IPTCListMode::add, {}, false),
            [&loop] { loop.quit(); });
        loop.exec();
        const double runSeconds = timer.elapsed() / 1000.0;
        const double runGrowth = statusMB("VmHWM") - residentBefore;

        QStringList saveArguments { QStringLiteral("iptc"), QStringLiteral("save"),
            QStringLiteral("--primary"), probeFiles.constFirst(), QStringLiteral("--files"),
            probeFiles.join(QLatin1Char(',')), QStringLiteral("--set"), QStringLiteral("city=X") };
        const BenchSupport::CommandCost probe = BenchSupport::measureCommand(
            QStringLiteral(KAVLO_PROBE_PATH), saveArguments, environment);
        const BenchSupport::CommandCost tool
            = BenchSupport::measureCommand(QStringLiteral("exiftool"),
                QStringList {
                    QStringLiteral("-overwrite_original"), QStringLiteral("-XMP-photoshop:City=X") }
                    + toolFiles);
        QTextStream out(stdout);
        out << "IPTC write of " << count << " JPEGs of 24 MP (" << QFileInfo(source).size() / 1024
            << " KiB each), exiftool -overwrite_original -XMP-photoshop:City=X peak resident "
            << QString::number(tool.peakMB, 'f', 1) << " MB in "
            << QString::number(tool.seconds, 'f', 2) << " s:" << Qt::endl;
        out << "  the write run in this process: peak resident "
            << QString::number(runGrowth, 'f', 1) << " MB above the "
            << QString::number(residentBefore, 'f', 0) << " MB held before, in "
            << QString::number(runSeconds, 'f', 2) << " s" << Qt::endl;
        out << "  kavlo-probe iptc save, the whole process: peak resident "
            << QString::number(probe.peakMB, 'f', 1) << " MB in "
            << QString::number(probe.seconds, 'f', 2) << " s (goal under 120 MB), "
            << QString::number(tool.peakMB > 0 ? probe.peakMB / tool.peakMB : 0, 'f', 2)
            << " times exiftool; load average " << BenchSupport::loadAverage() << Qt::endl;
        if (probe.seconds < 0 || tool.seconds < 0)
            benchmarkState.SkipWithError("the probe or exiftool failed");
        benchmarkState.counters["run_growth_MB"] = runGrowth;
        benchmarkState.counters["probe_peak_MB"] = probe.peakMB;
        benchmarkState.counters["exiftool_peak_MB"] = tool.peakMB;
        benchmarkState.SetIterationTime(runSeconds);
    }
}
BENCHMARK(BM_IPTCWriteMemory)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
