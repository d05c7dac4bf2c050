// The photo model: folder scans, tree scans, the search walk and the metadata record's stored
// form.
//
//   scan DIR                  the one-folder scan
//   tree DIR [--limit N]      the tree scan (limit 100000 by default)
//   walk ROOT WORD...         the quick search's walk
//   meta-empty                the stored form of the empty metadata record
//   meta-decode               reads a stored record on standard input, prints it re-encoded

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "model/CoreState.h"
#include "model/FolderScan.h"
#include "model/LoadToken.h"
#include "model/PhotoMeta.h"
#include "model/ScanResult.h"
#include "model/SearchWords.h"
#include "model/TreeScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

QJsonArray stringArray(const QStringList &strings)
{
    return QJsonArray::fromStringList(strings);
}

// An absent date becomes JSON null instead of being left out, so the key is present for each item
// and a reader can tell "no date" from a missing field.
QJsonValue dateValue(const std::optional<QDateTime> &date)
{
    if (!date)
        return QJsonValue(QJsonValue::Null);
    return date->toString(Qt::ISODateWithMs);
}

QJsonObject itemJson(const ScannedItem &item)
{
    return QJsonObject {
        { QStringLiteral("url"), item.url },
        { QStringLiteral("previewURL"), item.previewURL },
        { QStringLiteral("files"), stringArray(item.files) },
        { QStringLiteral("badge"), item.badge },
        { QStringLiteral("previewIsRaw"), item.previewIsRaw },
        { QStringLiteral("sidecarURL"), item.sidecarURL },
        { QStringLiteral("sidecarShared"), item.sidecarShared },
        { QStringLiteral("size"), item.size },
        { QStringLiteral("created"), dateValue(item.created) },
        { QStringLiteral("modified"), dateValue(item.modified) },
    };
}

// Shared by the scan and tree commands, so both print the same fields; tree adds its progress list
// afterwards. Items and subfolders keep the order the scan gave them, which lets the output show
// that order.
QJsonObject resultJson(const ScanResult &result)
{
    QJsonArray items;
    for (const ScannedItem &item : result.items)
        items.append(itemJson(item));
    // The keys are copied to a list and sorted, so the printed order does not depend on how the
    // container iterates and two runs can be compared as text.
    QStringList keys(result.xmpKeys.cbegin(), result.xmpKeys.cend());
    std::sort(keys.begin(), keys.end());
    return QJsonObject {
        { QStringLiteral("items"), items },
        { QStringLiteral("subfolders"), stringArray(result.subfolders) },
        { QStringLiteral("denied"), result.denied },
        { QStringLiteral("folderCount"), result.folderCount },
        { QStringLiteral("xmpKeys"), stringArray(keys) },
        { QStringLiteral("truncated"), result.truncated },
    };
}

int scanCommand(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(QStringLiteral("usage: scan DIR"), 2);
    printJson(resultJson(scanFolderWithSubfolderList(absolutePath(arguments.at(0)))));
    return 0;
}

// Runs the tree scan synchronously and prints its result together with the counts reported on the
// way.
int treeCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, { QStringLiteral("--limit") });
    if (positional.size() != 1)
        return fail(QStringLiteral("usage: tree DIR [--limit N]"), 2);
    bool ok = false;
    // The default goes through the same parsing as a given value. Text such as "abc", or a number
    // too large for an int, clears ok; "0" and "-5" parse well and are turned away by the limit
    // test instead.
    const int limit
        = optionValue(arguments, QStringLiteral("--limit"), QStringLiteral("100000")).toInt(&ok);
    if (!ok || limit <= 0)
        return fail(QStringLiteral("--limit takes a positive number"), 2);
    // The scan takes the token by reference, so it is held here until the scan returns. This
    // command never cancels it.
    const auto token = LoadToken::make();
    QJsonArray progress;
    const ScanResult result = scanTree(
        absolutePath(positional.at(0)), *token, [&progress](int count) { progress.append(count); },
        limit);
    // The progress counts are added under their own key once the scan has returned, in the order
    // in which the callback received them.
    QJsonObject json = resultJson(result);
    json.insert(QStringLiteral("progress"), progress);
    printJson(json);
    return 0;
}

int walkCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return fail(QStringLiteral("usage: walk ROOT WORD..."), 2);
    // The words are joined with spaces and then split by searchWords, so quoting makes no
    // difference: "red car" blue and red car blue both arrive as the text "red car blue". With
    // ROOT alone, the text is empty.
    const QStringList words = searchWords(arguments.mid(1).join(QLatin1Char(' ')));
    const auto token = LoadToken::make();
    const QStringList files = walkImageFiles(absolutePath(arguments.at(0)), words, *token);
    printJson(QJsonObject { { QStringLiteral("files"), stringArray(files) } });
    return 0;
}

int metaEmptyCommand(const QStringList &)
{
    printJson(*PhotoMeta().toJson());
    return 0;
}

// A round trip: bytes to JSON document, to PhotoMeta, and back to JSON. Whatever the record does
// not take in is absent from the output, so comparing input and output shows what survives. Each
// stage that can fail has its own message, which tells where a record was rejected.
int metaDecodeCommand(const QStringList &)
{
    QFile input;
    // Opens the existing stdin handle, which QFile does not close itself. The readAll below
    // returns only at the end of the input, so on a terminal the command waits until the input is
    // ended.
    if (!input.open(stdin, QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read standard input"));
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &error);
    // Both tests are needed: an empty or malformed input sets the parse error, while [1] parses
    // without error but is an array and not an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    const std::optional<PhotoMeta> meta = PhotoMeta::fromJson(document.object());
    if (!meta)
        return fail(QStringLiteral("not a metadata record"));
    const std::optional<QJsonObject> encoded = meta->toJson();
    if (!encoded)
        return fail(QStringLiteral("the record cannot be encoded"));
    printJson(*encoded);
    return 0;
}

// Runs during static initialisation, before main. The && chain stops at the first registration
// that returns false, so the commands after it would not be registered.
const bool registered
    = registerProbeCommand(QStringLiteral("scan"), QStringLiteral("scan DIR"), &scanCommand)
    && registerProbeCommand(
        QStringLiteral("tree"), QStringLiteral("tree DIR [--limit N]"), &treeCommand)
    && registerProbeCommand(
        QStringLiteral("walk"), QStringLiteral("walk ROOT WORD..."), &walkCommand)
    && registerProbeCommand(
        QStringLiteral("meta-empty"), QStringLiteral("meta-empty"), &metaEmptyCommand)
    && registerProbeCommand(QStringLiteral("meta-decode"),
        QStringLiteral("meta-decode < RECORD.json"), &metaDecodeCommand);

} // namespace
