/*
 * Reads the entries of one folder through a single open descriptor, in two stages. The first walks
 * the directory, leaves out hidden names and settles the type of each entry; the second asks for
 * the size and dates of the media files, when the caller wants them. Failure to open the folder is
 * reported in the listing's error field, with no entries.
 */
#include "model/FolderListing.h"

#include "marks/FileKinds.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/queue/Slices.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kFactsSlice = 1024;

FolderListing::Type typeOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FolderListing::Type::file;
    if (S_ISDIR(mode))
        return FolderListing::Type::directory;
    if (S_ISLNK(mode))
        return FolderListing::Type::symlink;
    return FolderListing::Type::special;
}

// The name is resolved against the folder's descriptor, and a symbolic link is described itself,
// not its target. Nothing is returned when the call fails.
std::optional<FileFacts> factsAt(int folderFd, const char *name)
{
    struct statx status
    {
    };
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
            STATX_SIZE | STATX_BTIME | STATX_MTIME, &status)
        != 0)
        return std::nullopt;
    // Nanoseconds are cut to whole milliseconds: 12 s and 345,678,901 ns give 12345.
    const auto milliseconds = [](const struct statx_timestamp &stamp) {
        return qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000;
    };
    FileFacts facts;
    // The mask tells which fields were really filled in; a file system without creation times
    // leaves that bit clear, and the fact stays unset.
    if (status.stx_mask & STATX_SIZE)
        facts.size = qint64(status.stx_size);
    if (status.stx_mask & STATX_BTIME)
        facts.createdMs = milliseconds(status.stx_btime);
    if (status.stx_mask & STATX_MTIME)
        facts.modifiedMs = milliseconds(status.stx_mtime);
    return facts;
}

} // namespace

std::optional<FileFacts> FileFacts::of(const QString &path)
{
    // AT_FDCWD makes a relative path start from the working directory.
    return factsAt(AT_FDCWD, FileNames::encode(path).constData());
}

FolderListing FolderListing::read(const QByteArray &path, Follow follow, Facts facts)
{
    FolderListing listing;
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // Only the last part of the path is refused when it is a link; links earlier in it are still
    // followed.
    if (follow == Follow::never)
        flags |= O_NOFOLLOW;
    const int fd = ::open(path.constData(), flags);
    if (fd < 0) {
        listing.error = errno;
        return listing;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        // Saved before close, which may overwrite errno.
        listing.error = errno;
        ::close(fd);
        return listing;
    }
    // Positions are kept, not pointers, since entries may move as the list grows.
    std::vector<size_t> withFacts;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        // Hidden entries, and with them "." and "..".
        if (name[0] == '.') {
            if (!listing.hasTemporaries && AtomicFile::isTemporaryName(name))
                listing.hasTemporaries = true;
            continue;
        }
        Entry item;
        item.name = QByteArray(name);
        switch (entry->d_type) {
        case DT_REG:
            item.type = Type::file;
            break;
        case DT_DIR:
            item.type = Type::directory;
            break;
        case DT_LNK:
            item.type = Type::symlink;
            break;
        // Some file systems give no type with the name, so only these entries cost a status call
        // here.
        case DT_UNKNOWN: {
            struct stat status
            {
            };
            if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0)
                item.type = typeOfMode(status.st_mode);
            else
                item.type = Type::unknown;
            break;
        }
        default:
            item.type = Type::special;
            break;
        }
        // Links and entries of unknown type pass too, provided their name is that of a media file.
        if (facts == Facts::mediaFiles && item.type != Type::directory && item.type != Type::special
            && FileKinds::isMedia(FileKinds::kindOfName(item.name)))
            withFacts.push_back(listing.entries.size());
        listing.entries.push_back(std::move(item));
    }
    // One status call per media file, which is most of a large folder's listing: on several
    // threads once there are many.
    inSlices(qsizetype(withFacts.size()), kFactsSlice, [&](qsizetype first, qsizetype end) {
        for (qsizetype i = first; i < end; ++i) {
            Entry &entry = listing.entries[withFacts[size_t(i)]];
            entry.facts = factsAt(fd, entry.name.constData());
        }
    });
    ::closedir(dir);
    return listing;
}
