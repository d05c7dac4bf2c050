#pragma once

#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"
#include "model/SearchRule.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace SearchTest {

// A photo of the given files (the first is its url), with metadata when given.
inline std::shared_ptr<Photo> photo(const QStringList &files,
    const std::optional<PhotoMeta> &meta = std::nullopt,
    const std::optional<QDateTime> &modified = std::nullopt, qint64 size = 0)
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

// The names of the photos, in their order.
inline QStringList names(const QList<std::shared_ptr<Photo>> &photos)
{
    QStringList list;
    for (const std::shared_ptr<Photo> &photo : photos)
        list.append(photo->name());
    return list;
}

// A rule of `field` with an operator and its texts.
inline SearchRule rule(
    SearchField field, SearchOp op, const QString &text = {}, const QString &text2 = {})
{
    SearchRule made = SearchRule::forField(field);
    made.op = op;
    made.text = text;
    made.text2 = text2;
    return made;
}

} // namespace SearchTest
