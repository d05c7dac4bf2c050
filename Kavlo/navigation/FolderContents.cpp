/*
 * Walks a folder tree with an explicit stack of encoded paths instead of recursion, tallying
 * subfolders and media files until the stack is empty or the entry limit is reached.
 */
#include "navigation/FolderContents.h"

#include "marks/FileKinds.h"
#include "model/FolderListing.h"
#include "platform/files/FileNames.h"

#include <QFile>

#include <vector>

namespace {

constexpr int kMaxEntries = 300000;

} // namespace

FolderContents FolderContents::count(const QString &folder)
{
    FolderContents contents;
    int seen = 0;
    std::vector<QByteArray> pending { FileNames::encode(folder) };
    while (!pending.empty()) {
        // Taken out before pop_back destroys the element; the loop below also pushes to this
        // vector while still using the path.
        const QByteArray path = std::move(pending.back());
        pending.pop_back();
        const FolderListing listing = FolderListing::read(path, FolderListing::Follow::never);
        for (const FolderListing::Entry &entry : listing.entries) {
            // Links and files of other kinds use up the limit too, though neither count includes
            // them.
            if (++seen > kMaxEntries)
                return contents;
            switch (entry.type) {
            case FolderListing::Type::directory:
                ++contents.folders;
                pending.push_back(path + '/' + entry.name);
                break;
            case FolderListing::Type::symlink:
                // A link goes to the Trash without what it points to: it is not counted.
                break;
            default:
                if (FileKinds::isMedia(FileKinds::kindOfName(entry.name)))
                    ++contents.media;
                break;
            }
        }
    }
    return contents;
}
