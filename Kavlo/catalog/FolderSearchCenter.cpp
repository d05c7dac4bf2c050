/*
 * Delays typed requests and runs folder walks on background pools, bringing their hits back
 * through queued calls. search keeps the words and scope, the timer hands them to runSearch, and
 * that cancels the former run, makes a new token and starts two or three tasks. Each task ends
 * with a report flagged as last; mergeHits folds the reports into a table keyed by path and
 * publishes the sorted list. The token decides which reports still count, and the pending counter
 * decides when the searching flag drops.
 */
#include "catalog/FolderSearchCenter.h"

#include "catalog/CatalogFolderIndex.h"
#include "model/BackgroundTask.h"
#include "model/LoadToken.h"
#include "model/NameOrder.h"
#include "model/SearchWords.h"
#include "model/TextFolding.h"
#include "platform/volumes/VolumeMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mounted user volumes other than the root, as the walk names them.
QList<FolderVolume> userVolumes(const std::optional<FolderSearchCenter::Places> &places)
{
    QList<FolderVolume> volumes;
    // Given places are taken as they are, without the filter applied to real mounts below. The
    // path is cleaned first because a trailing slash would leave the name empty: "/media/disk/"
    // becomes "/media/disk", named "disk".
    if (places) {
        for (const QString &root : places->volumes) {
            const QString clean = QDir::cleanPath(root);
            volumes.append(FolderVolume { QFileInfo(clean).fileName(), clean });
        }
        return volumes;
    }
    const QList<Volume> mounted = VolumeMonitor::userVolumes(
        fileBytes(QStringLiteral("/proc/self/mountinfo")), fileBytes(QStringLiteral("/etc/fstab")),
        fileBytes(QStringLiteral("/run/mount/utab")), QDir::homePath());
    for (const Volume &volume : mounted) {
        if (volume.mountPoint == QLatin1String("/")
            || VolumeMonitor::isNetworkFileSystem(volume.fileSystem))
            continue;
        volumes.append(FolderVolume { volume.name, volume.mountPoint });
    }
    return volumes;
}

} // namespace

FolderSearchCenter::FolderSearchCenter(QObject *parent)
    : QObject(parent)
    , m_debounce(new QTimer(this))
    , m_collator(nameCollator())
{
    // Starting a running timer restarts it, so of several requests within the pause only the last
    // one runs.
    m_debounce->setSingleShot(true);
    connect(
        m_debounce, &QTimer::timeout, this, [this] { runSearch(m_pendingWords, m_pendingScope); });
}

FolderSearchCenter::~FolderSearchCenter()
{
    stopWalks();
}

FolderSearchCenter &FolderSearchCenter::shared()
{
    static FolderSearchCenter center;
    // The walks read state that other statics own (the catalogue's index, the pools): they end
    // with the application object, before any static is destroyed.
    static const bool stopsWithTheApplication = [] {
        // The routine runs as the application object is destroyed. Without an application nothing
        // is registered, and the stop is left to the center's destructor.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { FolderSearchCenter::shared().stopWalks(); });
        return true;
    }();
    (void)stopsWithTheApplication;
    return center;
}

void FolderSearchCenter::stopWalks()
{
    // A cancelled walk stops at its next folder, so the wait is short.
    m_debounce->stop();
    // Cancelling has to come before the wait, which would otherwise last as long as the complete
    // walks.
    stopSources();
    for (QFuture<void> &walk : m_walks)
        walk.waitForFinished();
    m_walks.clear();
}

void FolderSearchCenter::setPlaces(const std::optional<Places> &places)
{
    m_places = places;
}

void FolderSearchCenter::search(
    const QString &text, const std::optional<QString> &scope, int delayMs)
{
    // 1, 2.
    setText(text);
    m_debounce->stop();
    // 3.
    const QStringList words = searchWords(text);
    // 4.
    const bool usable = std::any_of(words.cbegin(), words.cend(),
        [](const QString &word) { return characterCount(word) >= 2; });
    // One word of two characters is enough: "a b" stops the search, while "a mi" runs with both
    // words kept.
    if (!usable) {
        stopSources();
        setHits({});
        setSearching(false);
        return;
    }
    // 5.
    setSearching(true);
    // Each new request overwrites these until the timer fires. A run already under way goes on
    // meanwhile; runSearch is what cancels it.
    m_pendingWords = words;
    m_pendingScope = scope;
    // A negative delay counts as zero, and even zero waits for the event loop, so runSearch is not
    // called from inside search.
    m_debounce->start(std::max(0, delayMs));
}

void FolderSearchCenter::clear()
{
    // A timer left running would start a new run after the center had been emptied.
    m_debounce->stop();
    stopSources();
    setText(QString());
    setHits({});
    setSearching(false);
}

void FolderSearchCenter::runSearch(const QStringList &words, const std::optional<QString> &scope)
{
    // 1 to 3.
    stopSources();
    m_words = words;
    m_found.clear();
    setHits({});
    setSearching(true);
    const std::shared_ptr<LoadToken> token = LoadToken::make();
    m_token = token;
    // Counts the sources still to send their last report. All are counted before control returns
    // to the event loop, where reports are handled, so a quick source cannot bring it to zero
    // early.
    m_pending = 0;
    // Ended walks are dropped here so the list does not grow with each run; cancelled ones still
    // running stay, because stopWalks must wait for them.
    m_walks.removeIf([](const QFuture<void> &walk) { return walk.isFinished(); });

    const QPointer<FolderSearchCenter> weak(this);
    // Called on pool threads; the queued call moves the merging to the center's own thread, so the
    // table needs no lock.
    const auto deliver = [weak, token](const QList<FolderHit> &hits, bool last) {
        QMetaObject::invokeMethod(
            weak.data(),
            [weak, token, hits, last] {
                if (weak)
                    weak->mergeHits(hits, token, last);
            },
            Qt::QueuedConnection);
    };

    // 4, 5: the home folder and the user volumes, streamed in batches.
    ++m_pending;
    const QString home = m_places ? m_places->home : QDir::homePath();
    // Copied for the task, since setPlaces may change the member while the walk runs.
    const std::optional<Places> places = m_places;
    m_walks.append(
        QtConcurrent::run(&BackgroundTask::userInitiated(), [home, places, words, token, deliver] {
            QList<std::pair<QString, std::optional<FolderVolume>>> roots;
            if (!home.isEmpty())
                roots.append({ home, std::nullopt });
            for (const FolderVolume &volume : userVolumes(places))
                roots.append({ volume.root, volume });
            // The roots share one hit limit: after 120 hits at home, the volumes may add 180. The
            // folder limit is passed whole to each root.
            int found = 0;
            for (const auto &[root, volume] : std::as_const(roots)) {
                if (found >= kHitLimit || token->cancelled())
                    break;
                found += int(FolderFinding::walkFolders(root, words, *token, kHitLimit - found,
                    kFolderLimit, volume, [&deliver](const QList<FolderHit> &hits) {
                        deliver(hits, false);
                    }).size());
            }
            // The hits have already gone out in batches. This empty report is sent even after a
            // cancel or a reached limit, as the counter needs one last report from each source.
            deliver({}, true);
        }));
    // 6. The open folder's disk.
    if (scope) {
        ++m_pending;
        const QString start = *scope;
        m_walks.append(
            QtConcurrent::run(&BackgroundTask::userInitiated(), [start, words, token, deliver] {
                deliver(FolderFinding::walkFolders(start, words, *token, kHitLimit, kFolderLimit),
                    true);
            }));
    }
    // 7. The catalogue.
    ++m_pending;
    m_walks.append(QtConcurrent::run(&BackgroundTask::utility(), [words, token, deliver] {
        deliver(FolderFinding::matchCatalogFolders(words, *token, kHitLimit), true);
    }));
}

void FolderSearchCenter::mergeHits(
    const QList<FolderHit> &hits, const std::shared_ptr<LoadToken> &token, bool last)
{
    // 1.
    if (!m_token || token != m_token)
        return;
    // 2.
    for (const FolderHit &hit : hits) {
        const auto stored = m_found.find(hit.path);
        if (stored == m_found.end()) {
            m_found.insert(hit.path, hit);
            continue;
        }
        // The first hit for a path is kept and later ones only fill its gaps. An offline catalogue
        // hit with 12 photos, followed by an online walk hit without a count, ends up online with
        // 12 photos.
        FolderHit merged = *stored;
        if (!merged.photos)
            merged.photos = hit.photos;
        if (merged.volume.isEmpty())
            merged.volume = hit.volume;
        merged.online = merged.online || hit.online;
        *stored = merged;
    }
    // 3.
    if (last)
        --m_pending;
    // 4.
    QList<FolderHit> sorted = m_found.values();
    const QString firstWord = m_words.value(0);
    std::sort(
        sorted.begin(), sorted.end(), [this, &firstWord](const FolderHit &a, const FolderHit &b) {
            return folderHitPrecedes(a, b, firstWord, m_collator);
        });
    setHits(sorted);
    // 5.
    if (m_pending <= 0)
        setSearching(false);
}

bool FolderSearchCenter::folderHitPrecedes(
    const FolderHit &a, const FolderHit &b, const QString &firstWord, const QCollator &collator)
{
    // Only the names are folded here, so the first word must arrive folded. For "foto", an offline
    // "Fotos" still comes before an online "Mis fotos", because this test precedes the online one.
    const bool aPrefix = foldedForSearch(a.name).startsWith(firstWord);
    const bool bPrefix = foldedForSearch(b.name).startsWith(firstWord);
    if (aPrefix != bPrefix)
        return aPrefix;
    if (a.online != b.online)
        return a.online;
    // "/a/fotos", with 8 characters, comes before "/a/b/fotos", with 10.
    const qsizetype aLength = characterCount(a.path);
    const qsizetype bLength = characterCount(b.path);
    if (aLength != bLength)
        return aLength < bLength;
    return collator.compare(a.name, b.name) < 0;
}

void FolderSearchCenter::stopSources()
{
    // The tasks share the token and see the cancel; resetting it here makes mergeHits drop their
    // reports already queued.
    if (m_token) {
        m_token->cancel();
        m_token.reset();
    }
}

void FolderSearchCenter::setHits(const QList<FolderHit> &hits)
{
    // Each report leads here, even one that adds nothing, so the signal goes out only when the
    // list differs.
    if (m_hits == hits)
        return;
    m_hits = hits;
    Q_EMIT hitsChanged();
}

void FolderSearchCenter::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    Q_EMIT searchingChanged();
}

void FolderSearchCenter::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}
