// The face pass over a folder of 300 24-megapixel JPEGs with faces, on the pass's own worker
// count, beside `djpeg -scale 1/2` of the same files through `xargs -P` of the same width (the
// decode a pass cannot do without); then a second pass over the same folder, from the face cache.

#include "BenchSupport.h"

#include "imaging/ImagePipeline.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "people/FaceCache.h"
#include "people/FaceDetection.h"
#include "people/FacePass.h"
#include "people/PeopleState.h"
#include "platform/prefs/Preferences.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <time.h>

namespace {

constexpr int kPhotos = 300;

// The processor time of the process, in milliseconds: the calling thread and the helpers it
// hands work to (Qt scales large images on its global pool).
double processMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Where one photo's time goes, in processor time (the best of a few rounds after one that
// builds this thread's networks, so that other processes on the machine count as little as they
// can): the decode to 2000 pixels, the search for faces, and the rest of the records (landmarks,
// prints and thumbnails).
void printSteps(const QString &path)
{
    double decode = 1e9;
    double find = 1e9;
    double all = 1e9;
    for (int round = 0; round < 6; ++round) {
        const double start = processMilliseconds();
        const QImage image = ImagePipeline::sourceThumbnail(
            path, FaceDetection::analysisSize, ImagePipeline::FromImage::Always);
        const double decoded = processMilliseconds();
        const QList<QRectF> faces = FaceDetection::findFaces(image);
        const double found = processMilliseconds();
        const QList<FaceRecord> made = FaceDetection::facesIn(image);
        const double done = processMilliseconds();
        if (round == 0) {
            QTextStream(stdout) << "one photo: " << image.width() << " x " << image.height() << ", "
                                << faces.size() << " faces found, " << made.size() << " records"
                                << Qt::endl;
            continue;
        }
        decode = std::min(decode, decoded - start);
        find = std::min(find, found - decoded);
        all = std::min(all, done - found);
    }
    QTextStream(stdout) << "processor time per photo: decoding " << QString::number(decode, 'f', 0)
                        << " ms, finding faces " << QString::number(find, 'f', 0) << " ms, records "
                        << QString::number(all - find, 'f', 0) << " ms" << Qt::endl;
}

double passSeconds(const PhotoList &photos)
{
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    state.setPhotos(photos);
    QEventLoop loop;
    QObject::connect(&state.people(), &PeopleState::facesTotalChanged, &loop, [&] {
        if (!state.people().faceRun())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    state.people().startFaceScan();
    if (state.people().faceRun())
        loop.exec();
    return timer.elapsed() / 1000.0;
}

void BM_FacePass(benchmark::State &benchmarkState)
{
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("source.jpg"));
    BenchSupport::photoWithFaces().save(source, "JPEG", 92);
    PhotoList photos;
    QByteArray list;
    for (int i = 0; i < kPhotos; ++i) {
        const QString file
            = root.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile::copy(source, file);
        ScannedItem item;
        item.url = file;
        item.previewURL = file;
        item.files = { file };
        photos.append(Photo::make(item));
        list += QFile::encodeName(file) + '\n';
    }
    const QString listFile = root.filePath(QStringLiteral("files.txt"));
    QFile listOut(listFile);
    listOut.open(QIODevice::WriteOnly);
    listOut.write(list);
    listOut.close();
    const bool rotational = ImagePipeline::shared().diskKind() == DiskKind::rotational;
    const int workers = FacePass::workerCount(QThread::idealThreadCount(), rotational);

    for (auto _ : benchmarkState) {
        FaceCache::shared().clear();
        const double pass = passSeconds(photos);
        const double decode = BenchSupport::timeCommand(QStringLiteral("xargs"),
            { QStringLiteral("-a"), listFile, QStringLiteral("-P"), QString::number(workers),
                QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("djpeg"),
                QStringLiteral("-scale"), QStringLiteral("1/2"), QStringLiteral("-outfile"),
                QStringLiteral("/dev/null") });
        BenchSupport::printComparison(
            QStringLiteral("face pass over %1 JPEGs of 24 MP on %2 workers")
                .arg(kPhotos)
                .arg(workers),
            pass, QStringLiteral("xargs -P %1 djpeg -scale 1/2").arg(workers), decode);
        const double cached = passSeconds(photos);
        BenchSupport::printComparison(QStringLiteral("the same pass from the face cache"), cached,
            QStringLiteral("xargs -P %1 djpeg -scale 1/2").arg(workers), decode);
        benchmarkState.SetIterationTime(pass);
    }
    printSteps(source);
}
BENCHMARK(BM_FacePass)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
