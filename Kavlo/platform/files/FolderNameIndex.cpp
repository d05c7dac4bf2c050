#include "platform/files/FolderNameIndex.h"

#include "platform/files/FileNames.h"

#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool entryExists(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(FileNames::encode(path).constData(), &status) == 0;
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A path cut at its last slash: the folder ("/" for an entry of the root) and the name.
struct PathSplit
{
    QString folder;
    QString name;
};

std::optional<PathSplit> split(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    return PathSplit { slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1) };
}

QString entryPath(const QString &folder, const QString &name)
{
    if (folder == QLatin1String("/"))
        return QLatin1Char('/') + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace

struct FolderNameIndex::Listing
{
    // The folder could not be listed: only names that exist exactly are found.
    bool failed = false;
    // The names of the folder by their case-folded form, each list in the order of the listing.
    QHash<QString, QStringList> byFolded;
};

FolderNameIndex::FolderNameIndex() = default;
FolderNameIndex::~FolderNameIndex() = default;

std::optional<QString> FolderNameIndex::find(const QString &path)
{
    const std::optional<PathSplit> parts = split(path);
    if (!parts)
        return std::nullopt;

    std::shared_ptr<const Listing> listing;
    {
        // Listing under the lock: the threads that need the same folder meanwhile wait for it
        // instead of listing it too.
        const std::lock_guard lock(m_mutex);
        listing = m_folders.value(parts->folder);
        if (!listing) {
            auto made = std::make_shared<Listing>();
            if (DIR *dir = ::opendir(FileNames::encode(parts->folder).constData())) {
                while (const dirent *entry = ::readdir(dir)) {
                    if (isDotOrDotDot(entry->d_name))
                        continue;
                    const QString name = FileNames::decode(entry->d_name);
                    made->byFolded[FileNames::toCaseFolded(name)].append(name);
                }
                ::closedir(dir);
            } else {
                made->failed = true;
            }
            listing = made;
            m_folders.insert(parts->folder, listing);
        }
    }

    if (listing->failed) {
        if (entryExists(path))
            return path;
        return std::nullopt;
    }
    const auto names = listing->byFolded.constFind(FileNames::toCaseFolded(parts->name));
    if (names == listing->byFolded.cend())
        return std::nullopt;
    if (names->contains(parts->name))
        return path;
    return entryPath(parts->folder, names->first());
}

std::optional<QString> FolderNameIndex::findOnce(const QString &path)
{
    if (entryExists(path))
        return path;
    const std::optional<PathSplit> parts = split(path);
    if (!parts)
        return std::nullopt;
    DIR *dir = ::opendir(FileNames::encode(parts->folder).constData());
    if (!dir)
        return std::nullopt;
    std::optional<QString> found;
    while (const dirent *entry = ::readdir(dir)) {
        const QString candidate = FileNames::decode(entry->d_name);
        if (candidate.compare(parts->name, Qt::CaseInsensitive) == 0) {
            found = entryPath(parts->folder, candidate);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

int FolderNameIndex::listedFolders() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_folders.size());
}
