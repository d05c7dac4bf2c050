#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// Looks entries of folders up by name without regard to letter case, as a file system that
// ignores it would find them ("IMG_1.XMP" for "IMG_1.xmp"). Each folder is listed once, when a
// lookup first needs it; every later lookup in it is answered from memory. Work over many files
// of one folder keeps one index, so that the folder is listed once and not once per file; the
// answers are the folder as it was when listed, so an index lives as long as that work. Safe to
// use from many threads at once.
class FolderNameIndex final
{
public:
    FolderNameIndex();
    ~FolderNameIndex();
    FolderNameIndex(const FolderNameIndex &) = delete;
    FolderNameIndex &operator=(const FolderNameIndex &) = delete;

    // The entry of `path`'s folder named like `path`: `path` itself when that very name is listed,
    // else the first entry of the listing whose name matches without regard to letter case;
    // nothing when there is none or the folder cannot be listed.
    std::optional<QString> find(const QString &path);

    // The same answer for one lookup, without an index: `path` itself when it exists, else the
    // folder is read until an entry matches.
    static std::optional<QString> findOnce(const QString &path);

    // How many folders have been listed.
    int listedFolders() const;

private:
    struct Listing;
    mutable std::mutex m_mutex;
    QHash<QString, std::shared_ptr<const Listing>> m_folders;
};
