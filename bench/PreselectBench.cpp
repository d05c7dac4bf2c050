// The preselection pass over 500 24-megapixel JPEGs (hard links to one file) whose sharpness is
// known, so that it makes prints only (each photo's 512-pixel preview and its image print), beside
// `djpeg -scale 1/8` of the same files through `xargs -P` of the pass's worker count.

#include "BenchSupport.h"

#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"
#include "preselect/Preselection.h"
#include "preselect/PreselectOptions.h"
#include "preselect/PreselectRun.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

constexpr int kPhotos = 500;

// The files, photos and list are prepared once, ahead of the loop; each iteration then times the
// pass and the command one after the other, so the two never compete for the processor.
void BM_PrintPass(benchmark::State &benchmarkState)
{
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("source.jpg"));
    // 6000 x 4000 is 24 million pixels. The links made below share this one file's data, so the
    // image is encoded and stored once.
    BenchSupport::photoLike(QSize(6000, 4000)).save(source, "JPEG", 92);
    PhotoList photos;
    QByteArray list;
    for (int i = 0; i < kPhotos; ++i) {
        // Four digits padded with zeros: 7 gives IMG_0007.jpg, and the last photo is IMG_0499.jpg.
        const QString file
            = root.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(file).constData()) != 0)
            benchmarkState.SkipWithError("cannot link the files");
        ScannedItem item;
        item.url = file;
        item.previewURL = file;
        item.files = { file };
        std::shared_ptr<Photo> photo = Photo::make(item);
        photo->setSharpness(1000);
        photos.append(photo);
        list += QFile::encodeName(file) + '\n';
    }
    const QString listFile = root.filePath(QStringLiteral("files.txt"));
    QFile listOut(listFile);
    listOut.open(QIODevice::WriteOnly);
    listOut.write(list);
    // Closing flushes the buffered list to disk, where xargs, a separate process, reads it.
    listOut.close();
    const int workers = Preselection::workerCount(QThread::idealThreadCount());
    PreselectOptions options;
    options.chosenColor = 0;
    options.showChosen = false;

    for (auto _ : benchmarkState) {
        const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
        CoreState &state = *held;
        state.setPhotos(photos);
        state.setVisible(photos);
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        // The callback has to arrive while exec() is running: QEventLoop forgets a quit() made
        // before exec(), which would then wait on.
        runPreselection(state.app(), options, [&loop](const auto &) { loop.quit(); });
        loop.exec();
        const double pass = timer.elapsed() / 1000.0;
        // With -n 1 each file gets a djpeg process of its own, so the figure includes 500 process
        // starts. At 1/8 each image comes out at 750 x 500.
        const double decode = BenchSupport::timeCommand(QStringLiteral("xargs"),
            { QStringLiteral("-a"), listFile, QStringLiteral("-P"), QString::number(workers),
                QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("djpeg"),
                QStringLiteral("-scale"), QStringLiteral("1/8"), QStringLiteral("-outfile"),
                QStringLiteral("/dev/null") });
        BenchSupport::printComparison(
            QStringLiteral("preselection prints of %1 JPEGs of 24 MP on %2 workers")
                .arg(kPhotos)
                .arg(workers),
            pass, QStringLiteral("xargs -P %1 djpeg -scale 1/8").arg(workers), decode);
        // Only the pass counts as the benchmark's time; building the state and running djpeg stay
        // out of it.
        benchmarkState.SetIterationTime(pass);
    }
}
// UseManualTime makes the library report the value given to SetIterationTime instead of its own
// clock.
BENCHMARK(BM_PrintPass)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
