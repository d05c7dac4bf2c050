// Start-up: connecting the state to the system once, and the entry points that open what the
// system hands to the application; at quit, the state's tasks told to stop.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/KeyMonitor.h"
#include "model/Prefs.h"
#include "model/TextFocus.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"
#include "platform/queue/ThreadPriority.h"
#include "platform/volumes/VolumeMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>

#include <sys/stat.h>

namespace {

// One thread, lowered to utility priority by its task: an idle-class thread gets no processor
// time while others are busy, and the exit, which waits for this pool, would wait with it.
QThreadPool &pruningPool()
{
    struct Pool
    {
        Pool() { pool.setMaxThreadCount(1); }
        QThreadPool pool;
    };
    static Pool pool;
    return pool.pool;
}

// Whether `path` names a folder (links followed), found by the name's bytes: QFileInfo cannot
// reach a name that is not UTF-8. Nothing when there is no such entry.
std::optional<bool> isFolderAt(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(FileNames::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return S_ISDIR(status.st_mode);
}

} // namespace

void AppState::start()
{
    // 1.
    if (d->started)
        return;
    d->started = true;
    // 2.
    // The stored count is not checked against the choices offered: a count past what an int
    // holds reads as the largest (nothing is that old), one below zero as zero (nothing goes by
    // age). Cut to an int's low bits, 2^32 + 1 days would remove everything over a day old.
    const int days = int(
        std::clamp<qint64>(Prefs::cacheDays(*d->preferences), 0, std::numeric_limits<int>::max()));
    (void)QtConcurrent::run(&pruningPool(), [days, stop = d->pruneStop, prunes = d->cachePrunes] {
        ThreadPriority::lowerToUtility();
        const std::function<bool()> stopped = [&stop] { return stop->load(); };
        for (const auto &prune : prunes)
            prune(days, stopped);
    });
    // 3.
    auto *volumes = new VolumeMonitor(this);
    connect(volumes, &VolumeMonitor::volumeMounted, this, &AppState::volumeMounted);
    d->mountObserver = volumes;
    // 4.
    installMarksErrorRoute();
    // 6. The mouse handling of drag-out and the loupe comes with the grid's drag feature.
    if (!d->keyMonitor && QCoreApplication::instance()) {
        auto *monitor = new KeyMonitor(this);
        QCoreApplication::instance()->installEventFilter(monitor);
        d->keyMonitor = monitor;
    }
    // 5, 7, 8. The recent destinations, the upload queue and the automatic backups.
    Q_EMIT startingUp();
    // 9, 10.
    d->handOverReady = true;
    if (!d->pendingURLs.isEmpty()) {
        const QStringList urls = d->pendingURLs;
        d->pendingURLs.clear();
        openURLs(urls);
        return;
    }
    if (Prefs::reopenLastFolder(*d->preferences)) {
        const std::optional<QString> last = d->preferences->string(QStringLiteral("lastFolder"));
        if (last && !last->isEmpty() && isFolderAt(*last).value_or(false))
            goToFolder(*last, false, false);
    }
}

void AppState::handOver(const QStringList &urls)
{
    if (!d->handOverReady) {
        d->pendingURLs = urls;
        return;
    }
    openURLs(urls);
}

void AppState::stopTasks()
{
    if (d->loadToken)
        d->loadToken->cancel();
    d->pruneStop->store(true);
    if (d->cancelFlag)
        d->cancelFlag->setCancelled(true);
    Q_EMIT stoppingTasks();
}

void AppState::openURLs(const QStringList &urls)
{
    if (urls.isEmpty())
        return;
    const QString path = QDir::cleanPath(QDir::isAbsolutePath(urls.first())
            ? urls.first()
            : QDir::currentPath() + QLatin1Char('/') + urls.first());
    const std::optional<bool> isFolder = isFolderAt(path);
    if (!isFolder)
        return;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (d->progress) {
        showToast(QStringLiteral("Termina la operación en curso y vuelve a soltar «%1»")
                      .arg(path.mid(slash + 1)));
        return;
    }
    setActiveSheet(std::nullopt);
    TextFocus::release();
    if (*isFolder) {
        setPendingSelect(std::nullopt);
        goToFolder(path, false, false);
    } else {
        setPendingSelect(path);
        goToFolder(slash > 0 ? path.left(slash) : QStringLiteral("/"), false, false);
    }
}
