// BM_AppMemory: the resident memory of the real application (the kavlo of this build, on an X
// server of its own through xvfb-run) opened on a folder of 2,000 or 20,000 camera-like
// 24-megapixel JPEGs (hard links to one file with a camera's Exif block and 160 x 120 thumbnail),
// read once the application has settled (its first screen made, the folder's loads done), beside
// geeqie opened on the same folder with its own defaults. The session is the script beside this
// file (app-memory.sh). Goal: at most 1.2 times geeqie's resident memory.

#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

// The JPEG's Exif block as a camera writes it (make, model, orientation, a 160 x 120 thumbnail),
// by exiftool.
bool addCameraExif(const QString &path, const QString &work)
{
    const QImage photo(path);
    if (photo.isNull())
        return false;
    const QString thumbnailPath = QDir(work).filePath(QStringLiteral("thumb.jpg"));
    // The thumbnail keeps a fixed 160 x 120 with black bands where the photo is wider than 4:3. A
    // 6000 x 4000 photo scales to 160 x 106, and (120 - 106) / 2 leaves 7 black rows above and 7
    // below.
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::black);
    const QImage fitted = photo.scaled(160, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < fitted.height(); ++y) {
        for (int x = 0; x < fitted.width(); ++x)
            thumbnail.setPixel(x, y + (120 - fitted.height()) / 2, fitted.pixel(x, y));
    }
    if (!thumbnail.save(thumbnailPath, "JPEG", 80))
        return false;
    QProcess exiftool;
    // The arguments reach exiftool without a shell, so "<=" is its own syntax for reading a tag's
    // value from a file, not a redirection. The "#" after Orientation gives the value as a plain
    // number. With -overwrite_original no backup copy is left beside the photo.
    exiftool.start(QStringLiteral("exiftool"),
        { QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
            QStringLiteral("-Make=Canon"), QStringLiteral("-Model=Canon EOS 5D Mark IV"),
            QStringLiteral("-ISO=400"), QStringLiteral("-DateTimeOriginal=2026:06:14 11:20:00"),
            QStringLiteral("-Orientation#=1"), QStringLiteral("-ThumbnailImage<=") + thumbnailPath,
            path });
    // A program that could not be started fails the wait as well. The exit code means something
    // only after a normal exit, so that is tested first.
    return exiftool.waitForFinished(60000) && exiftool.exitStatus() == QProcess::NormalExit
        && exiftool.exitCode() == 0;
}

// Runs the session script for both applications and returns the "key=value" lines it prints. The
// caller has to look at the error first: when a reading is missing, the map comes back with
// whatever was read.
QHash<QString, QString> memorySession(const QString &folder, const QString &work, QString *error)
{
    QStringList environment = QProcess::systemEnvironment();
    for (const char *sub : { "config", "data", "cache", "runtime" })
        QDir(work).mkdir(QString::fromLatin1(sub));
    QFile::setPermissions(QDir(work).filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // These come after the inherited variables, and the later entry wins where a name occurs
    // twice. The applications started inside the session inherit them, which keeps the user's own
    // settings and caches out of the measurement. The xcb platform makes Qt use the X server of
    // xvfb-run even on a Wayland desktop.
    environment << QStringLiteral("XDG_CONFIG_HOME=")
            + QDir(work).filePath(QStringLiteral("config"))
                << QStringLiteral("XDG_DATA_HOME=") + QDir(work).filePath(QStringLiteral("data"))
                << QStringLiteral("XDG_CACHE_HOME=") + QDir(work).filePath(QStringLiteral("cache"))
                << QStringLiteral("XDG_RUNTIME_DIR=")
            + QDir(work).filePath(QStringLiteral("runtime"))
                << QStringLiteral("QT_QPA_PLATFORM=xcb");
    QProcess process;
    process.setEnvironment(environment);
    // With -a xvfb-run picks a free display number, so a server already running is not in the way;
    // -s hands the screen size and depth to the server.
    process.start(QStringLiteral("xvfb-run"),
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
            QStringLiteral(KAVLO_SOURCE_DIR "/bench/app-memory.sh"),
            QStringLiteral(KAVLO_BINARY_PATH), folder, work, QStringLiteral("600") });
    // The session gets 30 minutes. Its exit code is not looked at: whether it worked is judged
    // below by the two resident sizes.
    if (!process.waitForStarted() || !process.waitForFinished(1800000)) {
        *error = QStringLiteral("xvfb-run did not run the session");
        return {};
    }
    QHash<QString, QString> values;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Splits at the first "=", so a value may contain more of them: "kavlo.rss=204800" gives
        // "kavlo.rss" and "204800". Lines without "=" or with nothing before it are skipped, and a
        // repeated key keeps its last value.
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    if (!values.contains(QStringLiteral("kavlo.rss")))
        *error = QStringLiteral("the application's memory was not read");
    else if (!values.contains(QStringLiteral("geeqie.rss")))
        *error = QStringLiteral("geeqie's memory was not read");
    return values;
}

// Takes the value as kilobytes of 1024 bytes: 204800 gives 200. A missing key or a text that is no
// number gives 0, which is how an absent anonymous or file share is printed.
double megabytes(const QHash<QString, QString> &values, const QString &key)
{
    return values.value(key).toDouble() / 1024.0;
}

void BM_AppMemory(benchmark::State &state)
{
    // Checked before the folder is made, so that a machine lacking a tool skips at once. The list
    // includes programs that are not started from here, such as geeqie itself.
    for (const char *tool : { "xvfb-run", "xdotool", "exiftool", "geeqie", "bc" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            state.SkipWithError((std::string(tool) + " is not installed").c_str());
            return;
        }
    }
    const int count = int(state.range(0));
    // The directory is removed with everything in it when the function returns, also on the early
    // returns. The seed and the folder both lie in it, since hard links cannot cross file systems.
    QTemporaryDir dir(QDir(BenchSupport::sandboxPath()).filePath(QStringLiteral("appmem-XXXXXX")));
    const QString seed = dir.filePath(QStringLiteral("seed.jpg"));
    const QString folder = dir.filePath(QStringLiteral("fotos"));
    QDir().mkpath(folder);
    // The Exif block is written before any link is made: exiftool replaces the file with a new
    // one, and earlier links would keep the old content.
    if (!BenchSupport::makePhotoJpeg(seed) || !addCameraExif(seed, dir.path())) {
        state.SkipWithError("the camera-like JPEG could not be made");
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Five digits with leading zeros keep the names in numeric order: IMG_00000.JPG to
        // IMG_19999.JPG for the larger folder.
        const QString link
            = QDir(folder).filePath(QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0')));
        // Each link is one more name for the same data, so 20,000 photos take the disk space of
        // one. It fails when the name exists already or the file system's limit of links per file
        // is reached.
        if (::link(QFile::encodeName(seed).constData(), QFile::encodeName(link).constData()) != 0) {
            state.SkipWithError("the hard links could not be made");
            return;
        }
    }
    for (auto _ : state) {
        // Read before the session and again while the line is printed, so a reader can tell
        // whether other work on the machine disturbed the run.
        const QString before = BenchSupport::loadAverage();
        QString error;
        const QHash<QString, QString> values
            = memorySession(folder, dir.filePath(QStringLiteral("session")), &error);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        const double kavlo = megabytes(values, QStringLiteral("kavlo.rss"));
        const double geeqie = megabytes(values, QStringLiteral("geeqie.rss"));
        QTextStream out(stdout);
        out << "a folder of " << count << " camera-like 24 MP JPEGs (hard links), each application "
            << "settled: kavlo resident " << QString::number(kavlo, 'f', 0) << " MB (anonymous "
            << QString::number(megabytes(values, QStringLiteral("kavlo.anon")), 'f', 0)
            << " MB, files "
            << QString::number(megabytes(values, QStringLiteral("kavlo.file")), 'f', 0)
            << " MB; settled after " << values.value(QStringLiteral("kavlo.settleS")) << " s"
            << (values.contains(QStringLiteral("kavlo.settled")) ? ", still at work" : "")
            << "), geeqie " << QString::number(geeqie, 'f', 0) << " MB (anonymous "
            << QString::number(megabytes(values, QStringLiteral("geeqie.anon")), 'f', 0)
            << " MB, files "
            << QString::number(megabytes(values, QStringLiteral("geeqie.file")), 'f', 0)
            << " MB; settled after " << values.value(QStringLiteral("geeqie.settleS")) << " s"
            << (values.contains(QStringLiteral("geeqie.settled")) ? ", still at work" : "")
            << "), ratio " << QString::number(kavlo / geeqie, 'f', 2) << " (goal at most 1.20); "
            << "load average " << before << " before, " << BenchSupport::loadAverage() << " after"
            << Qt::endl;
        state.counters["kavlo_MB"] = kavlo;
        state.counters["geeqie_MB"] = geeqie;
        // For example 240 MB beside 200 MB gives 1.20, just within the goal. The ratio is reported
        // and not enforced: a higher one does not fail the benchmark.
        state.counters["ratio"] = kavlo / geeqie;
    }
}

} // namespace

// Argument: the number of photos of the folder.
BENCHMARK(BM_AppMemory)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);
