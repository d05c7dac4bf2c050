// IPTC: writing and reading a photo's IPTC fields as the IPTC editor does, and the text variables.
//
//   iptc save --primary P --files A[,B...] [--keys k1,k2...] --set key=value [--set ...]
//       Writes the keys (those of --set when --keys is absent) into the photo's files: the
//       sidecar named after P when a file is not a JPEG, the XMP packet of every JPEG. List keys
//       (keywords, persons) take their items separated by ",". A key of --keys without --set is
//       removed. Prints {"lines": [one line per failed file], "ok": true when there is none}.
//   iptc load --primary P --files A[,B...]
//       The photo's IPTC record as loaded (sidecar, then JPEG packet, then IPTC block):
//       {"text": {...}, "lists": {...}}.
//   expand TEXT FILE [--filename]
//       TEXT with its variables replaced for FILE (capture date, camera, lens and focal length
//       from the file, IPTC values as loaded for it); --filename makes every value safe for a
//       file name. Prints {"text": "..."}.

#include "ProbeSupport.h"
#include "ProbeRegistry.h"

#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"
#include "marks/TemplateVariables.h"
#include "model/PhotoMeta.h"
#include "platform/imageio/ImageSource.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QtConcurrent/QtConcurrent>

namespace {

std::optional<IPTCTarget> targetOf(const QStringList &arguments)
{
    const QString primary = optionValue(arguments, QStringLiteral("--primary"));
    const QString files = optionValue(arguments, QStringLiteral("--files"));
    if (primary.isEmpty() || files.isEmpty())
        return std::nullopt;
    IPTCTarget target;
    target.primary = absolutePath(primary);
    const QStringList names = files.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : names)
        target.files.append(absolutePath(name));
    return target;
}

// Every "--set key=value" of the arguments, in order.
QList<std::pair<QString, QString>> settings(const QStringList &arguments)
{
    QList<std::pair<QString, QString>> pairs;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("--set"))
            continue;
        const QString pair = arguments.at(++i);
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals > 0)
            pairs.append({pair.left(equals), pair.mid(equals + 1)});
        else
            pairs.append({pair, QString()});
    }
    return pairs;
}

int saveCommand(const QStringList &arguments)
{
    const std::optional<IPTCTarget> target = targetOf(arguments);
    if (!target)
        return fail(QStringLiteral("iptc save needs --primary and --files"), 2);

    IPTCData data;
    QSet<IPTCKey> keys;
    const QList<std::pair<QString, QString>> pairs = settings(arguments);
    for (const auto &[name, value] : pairs) {
        const std::optional<IPTCKey> key = IPTCKeys::fromRaw(name);
        if (!key)
            return fail(QStringLiteral("unknown IPTC key: %1").arg(name), 2);
        if (IPTCKeys::isList(*key))
            data.setList(*key, value.split(QLatin1Char(',')));
        else
            data.setText(*key, value);
        keys.insert(*key);
    }
    const QString keyList = optionValue(arguments, QStringLiteral("--keys"));
    if (!keyList.isEmpty()) {
        keys.clear();
        const QStringList names = keyList.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &name : names) {
            const std::optional<IPTCKey> key = IPTCKeys::fromRaw(name);
            if (!key)
                return fail(QStringLiteral("unknown IPTC key: %1").arg(name), 2);
            keys.insert(*key);
        }
    }

    // As the application does: the files are written off the main thread.
    const QStringList lines = QtConcurrent::run([data, keys, target] {
                                  return data.save(keys, *target);
                              }).result();
    printJson(QJsonObject{{QStringLiteral("lines"), QJsonArray::fromStringList(lines)},
                          {QStringLiteral("ok"), lines.isEmpty()}});
    return 0;
}

int loadCommand(const QStringList &arguments)
{
    const std::optional<IPTCTarget> target = targetOf(arguments);
    if (!target)
        return fail(QStringLiteral("iptc load needs --primary and --files"), 2);
    const IPTCData data = QtConcurrent::run([target] { return IPTCData::load(*target); }).result();
    printJson(data.toJson());
    return 0;
}

int iptcCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return fail(QStringLiteral("iptc save|load ..."), 2);
    const QString action = arguments.first();
    if (action == QLatin1String("save"))
        return saveCommand(arguments.mid(1));
    if (action == QLatin1String("load"))
        return loadCommand(arguments.mid(1));
    return fail(QStringLiteral("iptc save|load ..."), 2);
}

// What the variables need of a file's metadata, read as a folder load reads it.
std::optional<PhotoMeta> metaOf(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return PhotoMeta::read(path);
}

int expandCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, {});
    if (positional.size() != 2)
        return fail(QStringLiteral("expand TEXT FILE [--filename]"), 2);
    const QString file = absolutePath(positional.at(1));
    const TemplateUse use = hasFlag(arguments, QStringLiteral("--filename"))
                                ? TemplateUse::fileName
                                : TemplateUse::text;
    const QString text = positional.at(0);
    const QString expanded = QtConcurrent::run([text, file, use] {
                                 const IPTCData iptc = IPTCData::load(IPTCTarget{{file}, file});
                                 return expandTemplateVariables(text, metaOf(file), file, iptc,
                                                                use);
                             }).result();
    printJson(QJsonObject{{QStringLiteral("text"), expanded}});
    return 0;
}

const bool registered = registerProbeCommand(
                            QStringLiteral("iptc"),
                            QStringLiteral("iptc save --primary P --files A[,B] [--keys k1,k2] "
                                           "--set key=value... | iptc load --primary P "
                                           "--files A[,B]"),
                            &iptcCommand)
                        && registerProbeCommand(QStringLiteral("expand"),
                                                QStringLiteral("expand TEXT FILE [--filename]"),
                                                &expandCommand);

} // namespace
