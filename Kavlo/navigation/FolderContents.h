#pragma once

#include <QString>

// What a folder holds, counted before it goes to the Trash: the photo and video files and the
// subfolders at any depth. Hidden entries are skipped and symbolic links are never followed (nor
// counted: what they point to stays where it is). At most 300,000 entries are looked at; the
// counts then cover only those.
struct FolderContents
{
    int media = 0;
    int folders = 0;

    friend bool operator==(const FolderContents &, const FolderContents &) = default;

    // Reads the disk; not on the main thread. A folder that cannot be listed counts (0, 0).
    static FolderContents count(const QString &folder);
};
