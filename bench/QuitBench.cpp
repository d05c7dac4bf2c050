// BM_Quit: the real application (the kavlo of this build, on an X server of its own through
// xvfb-run) started on a folder, one long task started and seen at work, then the quit (Ctrl+Q,
// or SIGTERM while a window-modal sheet holds the keys): the time from the quit to the end of the
// process, per task, beside a plain start and quit. The sessions are the test's own script
// (tests/app/quit-session.sh), which makes what each task needs. Goal: 1 s for every task.
//
// The catalogue cannot be started in the application where no mounted volume has an identity
// (containers, most test machines); its run is measured here instead, in this process: the time
// from the state's tasks being told to stop to the run having returned.

#include "BenchSupport.h"

#include "catalog/CatalogControl.h"
#include "catalog/CatalogState.h"
#include "model/CatalogProgress.h"
#include "catalog/CatalogRecords.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "platform/volumes/UDisks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

const char *const kTasks[]
    = { "ftp-idle", "ftp-upload", "usb", "upload", "faces", "export", "ingest" };

// One session of the script for `task`: its key=value lines, empty when it could not run. The
// face pass works on `facePhoto`.
QHash<QString, QString> session(const QString &task, const QString &facePhoto, QString *error)
{
    QTemporaryDir home;
    QStringList environment = QProcess::systemEnvironment();
    for (const char *sub : { "config", "data", "cache", "runtime" })
        QDir(home.path()).mkdir(QString::fromLatin1(sub));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment << QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config"))
                << QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data"))
                << QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral("cache"))
                << QStringLiteral("XDG_RUNTIME_DIR=") + home.filePath(QStringLiteral("runtime"))
                << QStringLiteral("QT_QPA_PLATFORM=xcb");
    QProcess process;
    process.setEnvironment(environment);
    process.start(QStringLiteral("xvfb-run"),
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
            QStringLiteral(KAVLO_SOURCE_DIR "/tests/app/quit-session.sh"),
            QStringLiteral(KAVLO_BINARY_PATH), home.path(), task, QStringLiteral("30"),
            facePhoto });
    if (!process.waitForStarted() || !process.waitForFinished(300000)) {
        *error = QStringLiteral("xvfb-run did not run the session");
        return {};
    }
    QHash<QString, QString> values;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    if (values.value(QStringLiteral("task")) != QLatin1String("running"))
        *error = QStringLiteral("the task was not seen running");
    else if (values.contains(QStringLiteral("ended")))
        *error = QStringLiteral("the application was still running 30 s after the quit");
    return values;
}

// Runs the event loop until `done` holds or `milliseconds` have passed.
template<typename Done> bool waitFor(Done done, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

double quitSeconds(const QHash<QString, QString> &values)
{
    bool ok = false;
    const double ms = values.value(QStringLiteral("quitMs")).toDouble(&ok);
    return ok ? ms / 1000 : -1;
}

// A card of 20,000 photos (hard links of one) that the catalogue's sources report mounted, and
// an empty one beside it; the catalogue runs one at a time, so the empty card's run ends only
// once the large card's has returned.
double catalogueStop(QString *error)
{
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("GRANDE"));
    const QString small = dir.filePath(QStringLiteral("PEQUE"));
    QDir().mkpath(small);
    const QString first = dir.filePath(QStringLiteral("photo.jpg"));
    if (!BenchSupport::photoLike(QSize(3000, 2000)).save(first, "JPEG", 90)) {
        *error = QStringLiteral("the photo could not be written");
        return -1;
    }
    for (int folder = 0; folder < 200; ++folder) {
        const QString name = large + QStringLiteral("/DCIM/%1CANON").arg(100 + folder);
        QDir().mkpath(name);
        for (int i = 0; i < 100; ++i) {
            const QString link
                = name + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
            (void)::link(QFile::encodeName(first).constData(), QFile::encodeName(link).constData());
        }
    }
    const QByteArray table = "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n"
                             "41 20 0:41 / "
        + QFile::encodeName(large)
        + " rw - vfat /dev/sdb1 rw\n"
          "42 20 0:42 / "
        + QFile::encodeName(small) + " rw - vfat /dev/sdc1 rw\n";
    QFile mountInfo(dir.filePath(QStringLiteral("mountinfo")));
    if (!mountInfo.open(QIODevice::WriteOnly) || mountInfo.write(table) != table.size()) {
        *error = QStringLiteral("the mount table could not be written");
        return -1;
    }
    mountInfo.close();
    VolumeIdentities::Sources sources;
    sources.mountInfo = mountInfo.fileName();
    sources.byUUID = dir.filePath(QStringLiteral("by-uuid"));
    QList<UDisks::Disk> disks;
    for (const auto &[point, uuid] : { std::pair { large, QStringLiteral("BE4C-0001") },
             std::pair { small, QStringLiteral("BE4C-0002") } }) {
        UDisks::Disk disk;
        disk.mountPoints = { QFile::encodeName(point) };
        disk.uuid = uuid;
        disk.label = QFileInfo(point).fileName();
        disk.deviceNumber = 0xffffffff;
        disks.append(disk);
    }
    sources.disks = [disks]() -> std::optional<QList<UDisks::Disk>> { return disks; };
    Catalog::setVolumeSources(sources);

    Preferences preferences(dir.filePath(QStringLiteral("settings.json")));
    double seconds = -1;
    {
        AppState state(preferences);
        CatalogControl::startCatalog(state, large);
        const bool reading = waitFor(
            [&state] {
                return state.catalog().catalogProgress()
                    && state.catalog().catalogProgress()->done > 0;
            },
            120000);
        QElapsedTimer timer;
        timer.start();
        state.stopTasks();
        CatalogControl::startCatalog(state, small);
        const bool ended = waitFor([&state] { return !state.catalog().catalogProgress(); }, 120000);
        if (reading && ended)
            seconds = double(timer.nsecsElapsed()) / 1e9;
        else
            *error = QStringLiteral("the catalogue run did not start or did not stop");
    }
    Catalog::deleteCatalog(QStringLiteral("BE4C-0001"));
    Catalog::deleteCatalog(QStringLiteral("BE4C-0002"));
    Catalog::setVolumeSources({});
    return seconds;
}

void BM_Quit(benchmark::State &state)
{
    for (const char *tool : { "xvfb-run", "xdotool", "jq", "convert", "curl", "ss" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            state.SkipWithError((std::string(tool) + " is not installed").c_str());
            return;
        }
    }
    // Camera-sized photos with faces: the pass is still at work when the session quits (the
    // fixture's small portrait is analysed to the end before).
    QTemporaryDir faces;
    const QString facePhoto = faces.filePath(QStringLiteral("caras.jpg"));
    if (!BenchSupport::photoWithFaces().save(facePhoto, "JPEG", 92)) {
        state.SkipWithError("the photo with faces could not be written");
        return;
    }
    for (auto _ : state) {
        QString error;
        const double plain = quitSeconds(session(QStringLiteral("none"), facePhoto, &error));
        if (plain < 0) {
            state.SkipWithError(("plain start and quit: " + error.toStdString()).c_str());
            return;
        }
        state.counters["none_s"] = plain;
        for (const char *task : kTasks) {
            error.clear();
            const double seconds
                = quitSeconds(session(QString::fromLatin1(task), facePhoto, &error));
            const QString what = QStringLiteral("quit during %1").arg(QString::fromLatin1(task));
            if (!error.isEmpty() || seconds < 0) {
                QTextStream(stdout) << what << ": not measured (" << error << ")" << Qt::endl;
                continue;
            }
            BenchSupport::printComparison(
                what, seconds, QStringLiteral("plain start and quit"), plain);
            state.counters[std::string(task) + "_s"] = seconds;
        }
        error.clear();
        const double catalogue = catalogueStop(&error);
        if (catalogue < 0) {
            QTextStream(stdout) << "catalogue run stopped by the quit (in process): not measured ("
                                << error << ")" << Qt::endl;
        } else {
            BenchSupport::printComparison(
                QStringLiteral("catalogue run of 20000 photos stopped by the quit (in process)"),
                catalogue, QStringLiteral("plain start and quit"), plain);
            state.counters["catalogue_s"] = catalogue;
        }
    }
}

} // namespace

BENCHMARK(BM_Quit)->Unit(benchmark::kSecond)->Iterations(1);
