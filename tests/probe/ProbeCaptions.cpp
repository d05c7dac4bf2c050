// kavlo-probe subcommands of the thumbnail caption lines.
//
//   captions FILE [--rating N] [--color N] [--rotation N]
//       the text of every caption field for the photo of FILE (its folder is scanned so that a
//       RAW and JPEG pair is one photo with its badge and size, and its metadata is read as the
//       metadata pass reads it); a field the photo lacks is null

#include "ProbeRegistry.h"

#include "marks/ColorClass.h"
#include "model/CoreState.h"
#include "model/FolderScan.h"
#include "model/Photo.h"
#include "model/PhotoMetaReader.h"
#include "model/ScannedItem.h"
#include "model/ScanResult.h"
#include "model/ThumbField.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace {

QString absolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::optional<ScannedItem> itemOf(const QString &path)
{
    const ScanResult scan = scanFolderWithSubfolderList(QFileInfo(path).absolutePath());
    for (const ScannedItem &item : scan.items) {
        if (item.url == path || item.files.contains(path))
            return item;
    }
    return std::nullopt;
}

std::optional<int> intOption(const QStringList &arguments, const QString &name, bool &ok)
{
    const QString text = optionValue(arguments, name);
    if (text.isEmpty())
        return std::nullopt;
    bool parsed = false;
    const int value = text.toInt(&parsed);
    if (!parsed)
        ok = false;
    return value;
}

int captionsCommand(const QStringList &arguments)
{
    const QStringList valued
        = { QStringLiteral("--rating"), QStringLiteral("--color"), QStringLiteral("--rotation") };
    const QStringList positional = positionalArguments(arguments, valued);
    bool ok = true;
    const std::optional<int> rating = intOption(arguments, valued.at(0), ok);
    const std::optional<int> color = intOption(arguments, valued.at(1), ok);
    const std::optional<int> rotation = intOption(arguments, valued.at(2), ok);
    const std::optional<ColorClass> colorClass
        = color ? ColorClasses::fromRaw(*color) : std::optional<ColorClass>(ColorClass::none);
    if (positional.size() != 1 || !ok || !colorClass)
        return fail(
            QStringLiteral("usage: captions FILE [--rating N] [--color N] [--rotation N]"), 2);
    const QString path = absolutePath(positional.at(0));
    const std::optional<ScannedItem> item = itemOf(path);
    if (!item)
        return fail(QStringLiteral("not a photo: ") + path);

    Photo photo(*item);
    photo.applyMeta(readPhotoItem({ item->url, item->previewURL }), 0);
    photo.setRating(rating.value_or(0));
    photo.setColorClass(*colorClass);
    photo.setRotation(rotation.value_or(0));

    QJsonObject json;
    for (const ThumbField field : ThumbFields::allCases()) {
        const std::optional<QString> text = ThumbFields::text(field, photo);
        json.insert(
            ThumbFields::rawValue(field), text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null));
    }
    printJson(json);
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("captions"),
    QStringLiteral("captions FILE [--rating N] [--color N] [--rotation N]"), &captionsCommand);

} // namespace
