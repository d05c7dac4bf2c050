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

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

} // namespace
