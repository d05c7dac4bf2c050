#pragma once

#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace SearchTest {

// A photo of the given files (the first is its url), with metadata when given.
inline std::shared_ptr<Photo> photo(const QStringList &files,
                                    const std::optional<PhotoMeta> &meta = std::nullopt,
                                    const std::optional<QDateTime> &modified = std::nullopt,
                                    qint64 size = 0)
{
    ScannedItem item;
    item.url = files.first();
    item.previewURL = files.first();
    item.files = files;
    item.modified = modified;
    item.size = size;
    std::shared_ptr<Photo> made = Photo::make(item);
    if (meta)
        made->applyMeta(*meta, 0);
    return made;
}

} // namespace SearchTest
