#include "model/TreeScan.h"

#include "marks/FileKinds.h"
#include "model/CatalogProgress.h"
#include "model/FolderListing.h"
#include "model/FolderScan.h"
#include "model/LoadToken.h"
#include "model/TextFolding.h"
#include "platform/files/AccessDenied.h"
#include "platform/files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentMap>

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
    QStringList found;
    if (words.isEmpty())
        return found;
    const auto visit = [&](Frame &frame, const FolderListing::Entry &entry) {
        if (!FileKinds::isMedia(FileKinds::kindOfName(entry.name)))
            return Step::next;
        if (!frame.foldedName) {
            const qsizetype slash = frame.path.lastIndexOf('/');
            frame.foldedName = foldedForSearch(FileNames::decode(frame.path.mid(slash + 1)));
        }
        const QString text
            = foldedForSearch(FileNames::decode(entry.name)) + QLatin1Char(' ') + *frame.foldedName;
        for (const QString &word : words) {
            if (!text.contains(word))
                return Step::next;
        }
        found.append(FileNames::decode(childPath(frame.path, entry.name)));
        return found.size() >= kMaxSearchResults ? Step::stop : Step::next;
    };
    // Names decide: no entry is read beyond its listing.
    const Walk walk = walkTree(root, token, FolderListing::Facts::none, visit);
    if (walk.end == WalkEnd::cancelled || walk.end == WalkEnd::rootUnreadable)
        return {};
    return found;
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
