#include "model/TreeScan.h"

#include "marks/FileKinds.h"
#include "model/CatalogProgress.h"
#include "model/FolderListing.h"
#include "model/FolderScan.h"
#include "model/LoadToken.h"
#include "model/TextFolding.h"
#include "platform/files/AccessDenied.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <vector>

namespace {

using Type = FolderListing::Type;

constexpr int kProgressPeriod = 400;
constexpr qsizetype kMaxSearchResults = 100000;

const QSet<QByteArray> &systemFolderBytes()
{
    static const QSet<QByteArray> set = [] {
        QSet<QByteArray> bytes;
        for (const QString &path : systemFolderPaths())
            bytes.insert(FileNames::encode(path));
        return bytes;
    }();
    return set;
}

QByteArray childPath(const QByteArray &folder, const QByteArray &name)
{
    if (folder == "/")
        return '/' + name;
    return folder + '/' + name;
}

enum class Step {
    next,
    stop,
};

enum class WalkEnd {
    finished,
    stopped,
    cancelled,
    rootUnreadable,
};

struct Walk
{
    WalkEnd end = WalkEnd::finished;
    int rootError = 0;
};

// Subfolders listed ahead of the walk, in parallel, at most this many at a time per folder.
constexpr size_t kReadAhead = 16;

// A subfolder to be listed ahead of the walk.
struct Ahead
{
    size_t entry = 0;
    QByteArray path;
    FolderListing listing;
    // Not listed: the walk was cancelled first.
    bool skipped = false;
};

// One folder being walked: its path and the entries still to visit.
struct Frame
{
    QByteArray path;
    std::vector<FolderListing::Entry> entries;
    size_t next = 0;
    // The folded name of the folder, made when first needed.
    std::optional<QString> foldedName;
    // Subfolders among `entries` listed ahead, in entry order, from `aheadNext` on.
    std::vector<Ahead> ahead;
    size_t aheadNext = 0;
};

// Lists the subfolders of `frame` from entry `first` on (the first a subfolder to enter), up to
// kReadAhead of them, in parallel; system folders are left out.
void readAhead(Frame &frame, size_t first, const LoadToken &token, FolderListing::Facts facts)
{
    frame.ahead.clear();
    frame.aheadNext = 0;
    for (size_t index = first; index < frame.entries.size() && frame.ahead.size() < kReadAhead;
         ++index) {
        const FolderListing::Entry &entry = frame.entries[index];
        if (entry.type != Type::directory)
            continue;
        QByteArray path = childPath(frame.path, entry.name);
        if (!systemFolderBytes().contains(path))
            frame.ahead.push_back(Ahead { index, std::move(path), {}, false });
    }
    const auto list = [&token, facts](Ahead &ahead) {
        if (token.cancelled()) {
            ahead.skipped = true;
            return;
        }
        ahead.listing = FolderListing::read(ahead.path, FolderListing::Follow::never, facts);
    };
    if (frame.ahead.size() == 1)
        list(frame.ahead.front());
    else
        QtConcurrent::blockingMap(frame.ahead, list);
}

// Walks the tree below `root` depth first, a folder's entries before those of the next folder
// met, calling `visit(frame, entry)` for every entry that is not hidden. Folders are entered
// unless they are in the system set; links are never followed; folders that cannot be read are
// passed over. The token is read before every entry. Subfolders are listed a few at a time
// ahead of the walk, in parallel; the entries are visited in the same order all the same.
// With `facts`, the listings read the size and dates of photo and video files on the way.
template<typename Visit>
Walk walkTree(const QString &root, const LoadToken &token, FolderListing::Facts facts, Visit visit)
{
    Walk walk;
    const QByteArray rootPath = FileNames::encode(QDir::cleanPath(root));
    FolderListing rootListing
        = FolderListing::read(rootPath, FolderListing::Follow::rootLink, facts);
    if (!rootListing.ok()) {
        walk.end = WalkEnd::rootUnreadable;
        walk.rootError = rootListing.error;
        return walk;
    }
    std::vector<Frame> stack;
    stack.push_back(Frame { rootPath, std::move(rootListing.entries), 0, std::nullopt, {}, 0 });
    while (!stack.empty()) {
        if (stack.back().next == stack.back().entries.size()) {
            stack.pop_back();
            continue;
        }
        if (token.cancelled()) {
            walk.end = WalkEnd::cancelled;
            return walk;
        }
        Frame &frame = stack.back();
        const size_t index = frame.next++;
        const FolderListing::Entry &entry = frame.entries[index];
        if (entry.type == Type::directory) {
            if (frame.aheadNext == frame.ahead.size() || frame.ahead[frame.aheadNext].entry < index)
                readAhead(frame, index, token, facts);
            if (frame.aheadNext == frame.ahead.size()
                || frame.ahead[frame.aheadNext].entry != index)
                continue; // a system folder
            Ahead &ahead = frame.ahead[frame.aheadNext++];
            if (ahead.skipped)
                continue; // cancelled: told at the next entry
            if (ahead.listing.ok() && !ahead.listing.entries.empty()) {
                Frame child { std::move(ahead.path), std::move(ahead.listing.entries), 0,
                    std::nullopt, {}, 0 };
                stack.push_back(std::move(child));
            }
            continue;
        }
        if (visit(frame, entry) == Step::stop) {
            walk.end = WalkEnd::stopped;
            return walk;
        }
    }
    return walk;
}

// Collects the photo files and sidecars below `url` and scans them into one result.
ScanResult scanWholeTree(
    const QString &url, const LoadToken &token, int limit, const std::function<void(int)> &report)
{
    QList<ScanInput> files;
    int count = 0;
    bool truncated = false;
    const auto visit = [&](const Frame &frame, const FolderListing::Entry &entry) {
        if (entry.type != Type::file)
            return Step::next;
        const FileKinds::Kind kind = FileKinds::kindOfName(entry.name);
        if (kind == FileKinds::Kind::sidecar) {
            files.append(ScanInput { FileNames::decode(childPath(frame.path, entry.name)), {} });
            return Step::next;
        }
        if (!FileKinds::isMedia(kind))
            return Step::next;
        files.append(
            ScanInput { FileNames::decode(childPath(frame.path, entry.name)), entry.facts });
        ++count;
        if (count % kProgressPeriod == 0 && report)
            report(count);
        if (count >= limit) {
            truncated = true;
            return Step::stop;
        }
        return Step::next;
    };
    const Walk walk = walkTree(url, token, FolderListing::Facts::mediaFiles, visit);

    ScanResult result;
    switch (walk.end) {
    case WalkEnd::rootUnreadable:
        // Only a refused access is "denied"; a folder that does not exist is not.
        result.denied = isAccessDenied(walk.rootError);
        return result;
    case WalkEnd::cancelled:
        return result;
    case WalkEnd::finished:
    case WalkEnd::stopped:
        break;
    }
    result = scanInputs(files);
    result.subfolders = visibleSubfolders(QDir::cleanPath(url));
    result.truncated = truncated;
    return result;
}

// The quick finder's walk. Folders are listed on several threads at once, each folder by one
// thread, its photo files matched as it is listed; each file found carries the positions of its
// entry and of its folders' entries in their listings, from the root down, so that sorting by
// them gives the order of a depth-first walk of the listings, whichever thread found what.
class FinderWalk final : public std::enable_shared_from_this<FinderWalk>
{
public:
    FinderWalk(const QStringList &words, const LoadToken &token)
        : m_words(words)
        , m_token(token)
        , m_wordWithSpace(std::any_of(words.cbegin(), words.cend(),
              [](const QString &word) { return word.contains(QLatin1Char(' ')); }))
    { }

    // The files found below `root`, in walk order; nothing when cancelled or when the root
    // cannot be listed.
    QStringList run(const QByteArray &root)
    {
        std::vector<Folder> subfolders;
        std::vector<Found> found;
        if (!list(Folder { root, {} }, DirectoryEntries::Link::follow, subfolders, found)
            || m_token.cancelled())
            return {};
        {
            const std::lock_guard lock(m_mutex);
            m_found = std::move(found);
            queue(subfolders);
        }
        // The calling thread works too; helpers that start late find nothing left and return.
        const int helpers = std::max(1, std::min(finderPool().maxThreadCount(), 8)) - 1;
        for (int i = 0; i < helpers; ++i)
            finderPool().start([walk = shared_from_this()] { walk->work(); });
        work();
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_busy == 0; });
        if (m_token.cancelled())
            return {};
        std::sort(m_found.begin(), m_found.end(),
            [](const Found &a, const Found &b) { return a.key < b.key; });
        QStringList files;
        files.reserve(qsizetype(std::min<size_t>(m_found.size(), size_t(kMaxSearchResults))));
        for (Found &file : m_found) {
            if (files.size() >= kMaxSearchResults)
                break;
            files.append(std::move(file.path));
        }
        return files;
    }

private:
    struct Folder
    {
        QByteArray path;
        // The positions of its entry and of its folders' entries, four bytes each, big-endian.
        QByteArray key;
    };
    struct Found
    {
        QByteArray key;
        QString path;
    };

    static QThreadPool &finderPool()
    {
        static QThreadPool pool;
        static const bool sized = [] {
            pool.setMaxThreadCount(std::min(QThread::idealThreadCount(), 8));
            return true;
        }();
        Q_UNUSED(sized);
        return pool;
    }

    static QByteArray keyOf(const QByteArray &parent, quint32 position)
    {
        QByteArray key;
        key.reserve(parent.size() + 4);
        key.append(parent);
        const char bytes[4]
            = { char(position >> 24), char(position >> 16), char(position >> 8), char(position) };
        key.append(bytes, 4);
        return key;
    }

    // A name folded for matching: plain ASCII lower-cased straight from its bytes.
    static QString foldedName(QByteArrayView name)
    {
        const bool ascii
            = std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
        if (!ascii)
            return foldedForSearch(FileNames::decode(name));
        QString folded(name.size(), Qt::Uninitialized);
        QChar *out = folded.data();
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char c = name[i];
            out[i] = QLatin1Char(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
        }
        return folded;
    }

    // Whether the name and the folder's name together hold every word: a word without a space
    // is held by one of them.
    bool matches(const QString &name, const QString &folder) const
    {
        if (m_wordWithSpace) {
            const QString text = name + QLatin1Char(' ') + folder;
            return std::all_of(m_words.cbegin(), m_words.cend(),
                [&text](const QString &word) { return text.contains(word); });
        }
        return std::all_of(m_words.cbegin(), m_words.cend(),
            [&](const QString &word) { return name.contains(word) || folder.contains(word); });
    }

    // Lists one folder: its subfolders to walk (system folders left out) and its photo files
    // that match. False when it cannot be read.
    bool list(const Folder &folder, DirectoryEntries::Link link, std::vector<Folder> &subfolders,
        std::vector<Found> &found) const
    {
        const int fd = DirectoryEntries::open(folder.path.constData(), link);
        if (fd < 0)
            return false;
        std::optional<QString> folderName;
        quint32 position = 0;
        const bool ok = DirectoryEntries::read(
            fd, [&](const char *name, size_t length, DirectoryEntries::Kind kind) {
                const quint32 at = position++;
                if (at % 256 == 255 && m_token.cancelled())
                    return false;
                // Hidden entries.
                if (name[0] == '.')
                    return true;
                const QByteArrayView bytes(name, qsizetype(length));
                if (kind == DirectoryEntries::Kind::directory) {
                    QByteArray path = childPath(folder.path, bytes.toByteArray());
                    if (!systemFolderBytes().contains(path))
                        subfolders.push_back(Folder { std::move(path), keyOf(folder.key, at) });
                    return true;
                }
                if (!FileKinds::isMedia(FileKinds::kindOfName(bytes)))
                    return true;
                if (!folderName) {
                    const qsizetype slash = folder.path.lastIndexOf('/');
                    folderName = foldedName(QByteArrayView(folder.path).sliced(slash + 1));
                }
                if (matches(foldedName(bytes), *folderName)) {
                    found.push_back(Found { keyOf(folder.key, at),
                        FileNames::decode(childPath(folder.path, bytes.toByteArray())) });
                }
                return true;
            });
        ::close(fd);
        return ok;
    }

    // Queues subfolders, the first to be taken first. Under the lock.
    void queue(std::vector<Folder> &subfolders)
    {
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            m_queue.push_back(std::move(*it));
    }

    // One thread's share: folders taken from the queue until none is left and none is being
    // listed, or the walk stops (cancelled, or enough files found).
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_busy == 0 || m_stopped; });
            if (m_stopped || m_queue.empty())
                break;
            const Folder folder = std::move(m_queue.back());
            m_queue.pop_back();
            ++m_busy;
            lock.unlock();
            std::vector<Folder> subfolders;
            std::vector<Found> found;
            if (!m_token.cancelled())
                list(folder, DirectoryEntries::Link::refuse, subfolders, found);
            lock.lock();
            --m_busy;
            for (Found &file : found)
                m_found.push_back(std::move(file));
            if (m_token.cancelled() || m_found.size() >= size_t(kMaxSearchResults))
                m_stopped = true;
            if (!m_stopped)
                queue(subfolders);
            if (m_stopped || (m_busy == 0 && m_queue.empty()) || subfolders.size() > 1)
                m_wake.notify_all();
        }
        m_wake.notify_all();
    }

    const QStringList m_words;
    const LoadToken &m_token;
    const bool m_wordWithSpace;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Folder> m_queue;
    int m_busy = 0;
    bool m_stopped = false;
    std::vector<Found> m_found;
};

} // namespace

const QSet<QString> &systemFolderPaths()
{
    static const QSet<QString> paths = {
        QStringLiteral("/proc"),
        QStringLiteral("/sys"),
        QStringLiteral("/dev"),
        QStringLiteral("/run"),
        QStringLiteral("/boot"),
        QStringLiteral("/usr"),
        QStringLiteral("/bin"),
        QStringLiteral("/sbin"),
        QStringLiteral("/lib"),
        QStringLiteral("/lib64"),
        QStringLiteral("/etc"),
        QStringLiteral("/var"),
        QStringLiteral("/tmp"),
        QStringLiteral("/snap"),
        QStringLiteral("/lost+found"),
        QStringLiteral("/opt"),
        QStringLiteral("/media"),
        QStringLiteral("/mnt"),
    };
    return paths;
}

ScanResult scanTree(
    const QString &url, const LoadToken &token, const std::function<void(int)> &progress, int limit)
{
    return scanWholeTree(url, token, limit, progress);
}

ScanResult catalogScan(const QString &url, const LoadToken &token, int limit,
    const std::function<void(const CatalogProgress &)> &progress, const QString &name)
{
    const QString phase = QStringLiteral("Buscando imágenes");
    return scanWholeTree(url, token, limit, [&](int count) {
        if (progress)
            progress(CatalogProgress { name, phase, count, 0 });
    });
}

QStringList walkImageFiles(const QString &root, const QStringList &words, const LoadToken &token)
{
    if (words.isEmpty())
        return {};
    const auto walk = std::make_shared<FinderWalk>(words, token);
    return walk->run(FileNames::encode(QDir::cleanPath(root)));
}

QStringList groupFoundFiles(const QStringList &files)
{
    // The base names found in each folder, folders in the order first met.
    QStringList folders;
    QHash<QString, QSet<QString>> basesByFolder;
    for (const QString &file : files) {
        const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash > 0 ? file.left(slash) : QStringLiteral("/");
        const QString name = file.mid(slash + 1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = FileNames::toLower(dot > 0 ? name.left(dot) : name);
        auto found = basesByFolder.find(folder);
        if (found == basesByFolder.end()) {
            folders.append(folder);
            found = basesByFolder.insert(folder, {});
        }
        found->insert(base);
    }

    QStringList result;
    QSet<QString> seen;
    const auto add = [&](const QString &path) {
        const QString standardized = QDir::cleanPath(path);
        if (seen.contains(standardized))
            return;
        seen.insert(standardized);
        result.append(path);
    };
    for (const QString &folder : std::as_const(folders)) {
        const FolderListing listing
            = FolderListing::read(FileNames::encode(folder), FolderListing::Follow::rootLink);
        if (!listing.ok())
            continue;
        const QSet<QString> &bases = basesByFolder.value(folder);
        for (const FolderListing::Entry &entry : listing.entries) {
            if (entry.type == Type::directory || entry.type == Type::special)
                continue;
            const QString name = FileNames::decode(entry.name);
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot <= 0 || !bases.contains(FileNames::toLower(name.left(dot))))
                continue;
            const QString extension = FileKinds::lowerExtension(name);
            if (extension == FileKinds::sidecarExtension()
                || FileKinds::mediaExtensions().contains(extension))
                add(joinedPath(folder, name));
        }
    }
    for (const QString &file : files)
        add(file);
    return result;
}
