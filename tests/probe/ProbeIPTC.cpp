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
//   iptc apply DIR --template NAME [--select A,B]
//   iptc edit DIR --select A,B [--mode add|replace] --set key=value...
//   iptc copy DIR FILE
//   iptc paste DIR --from FILE --to A,B
//       Open DIR as `load` does and run the operation through the application state: a library
//       template applied to the selection (all photos without --select), the IPTC editor loaded
//       with the selection, edited (list values separated by ",") and saved, "Copiar datos IPTC"
//       on FILE, or a copy from FILE pasted onto the photos of --to. Each waits for the end and
//       prints {"toast", "progress": [done values shown], "summaries": {name: {the ten refreshed
//       fields}}}; edit adds "mixed" (the keys the photos disagreed on), copy "clipboard".
//   iptc typed KEY OLD NEW
//       A keystroke in the field of KEY that changed OLD into NEW, with the library's codes and
//       its addPersons: {"text", "names", "persons": whether the names go to the persons list}.
//   iptc commit DRAFT [--item TEXT]...
//       The list of --item values after committing the entry DRAFT: {"items": [...]} (the items
//       unchanged when nothing was added).
//   iptc suggest DRAFT [--item TEXT]... [--suggestion TEXT]...
//       The suggestions shown under the entry DRAFT: [...].
//   iptclib
//       Creates the IPTC library as the application does: {"file", "templates": n, "codes": {}}.
//   codes parse  (the text on standard input)
//       The code entries of the text: [{"code", "text"}].
//   codes expand TEXT
//       TEXT with the library's person codes replaced: {"text", "names"}.
//   codes import --list ID FILE
//   codes paste --list ID  (the text on standard input stands for the clipboard)
//       The codes tab's import of FILE, or paste, into the list ID; prints the list as stored:
//       {"id", "name", "enabled", "entries": [{"id", "code", "text"}]}.
//   templates add | duplicate ID | delete ID | ingest ID|none
//       The templates tab's operation on the library: {"selected": the template selected
//       afterwards or null, "templates": [{"id", "name"}], "ingestTemplate": ID or null}.
//   expand TEXT FILE [--filename]
//       TEXT with its variables replaced for FILE (capture date, camera, lens and focal length
//       from the file, IPTC values as loaded for it); --filename makes every value safe for a
//       file name. Prints {"text": "..."}.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "iptc/IPTCCodeEdits.h"
#include "iptc/IPTCEditor.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCState.h"
#include "iptc/IPTCTemplateEdits.h"
#include "iptc/IPTCTyping.h"
#include "iptc/WriteIPTC.h"
#include "marks/FlushMarkWrites.h"
#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/TemplateVariables.h"
#include "model/Toast.h"
#include "platform/imageio/ImageSource.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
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
            pairs.append({ pair.left(equals), pair.mid(equals + 1) });
        else
            pairs.append({ pair, QString() });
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
    const QStringList lines
        = QtConcurrent::run([data, keys, target] { return data.save(keys, *target); }).result();
    printJson(QJsonObject { { QStringLiteral("lines"), QJsonArray::fromStringList(lines) },
        { QStringLiteral("ok"), lines.isEmpty() } });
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

// ---- Runs through the application state ---------------------------------------------------

// Runs the event loop until `done` holds (checked after every change of `signal`) or a minute
// passes.
template<typename Signal>
bool waitFor(CoreState &state, Signal signal, const std::function<bool()> &done)
{
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(&state, signal, &loop, [&loop, &done] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

std::shared_ptr<Photo> photoNamed(const CoreState &state, const QString &name)
{
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        if (photo->name() == name || QFileInfo(photo->url()).fileName() == name)
            return photo;
    }
    return nullptr;
}

// The photos named in a comma-separated list; nothing when one is not in the folder.
std::optional<PhotoList> photosNamed(const CoreState &state, const QString &names)
{
    PhotoList photos;
    const QStringList parts = names.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : parts) {
        const std::shared_ptr<Photo> photo = photoNamed(state, name);
        if (!photo)
            return std::nullopt;
        photos.append(photo);
    }
    return photos;
}

QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

QJsonObject summaries(const CoreState &state)
{
    QJsonObject all;
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        const PhotoMeta meta = photo->meta().value_or(PhotoMeta());
        all.insert(photo->name(),
            QJsonObject { { QStringLiteral("title"), optionalText(meta.title) },
                { QStringLiteral("headline"), optionalText(meta.headline) },
                { QStringLiteral("caption"), optionalText(meta.caption) },
                { QStringLiteral("keywords"), QJsonArray::fromStringList(meta.keywords) },
                { QStringLiteral("persons"), QJsonArray::fromStringList(meta.persons) },
                { QStringLiteral("event"), optionalText(meta.event) },
                { QStringLiteral("city"), optionalText(meta.city) },
                { QStringLiteral("country"), optionalText(meta.country) },
                { QStringLiteral("artist"), optionalText(meta.artist) },
                { QStringLiteral("copyright"), optionalText(meta.copyright) } });
    }
    return all;
}

// Runs `start`, which begins one write run, and waits for its toast; then prints the outcome.
int runAndReport(CoreState &state, const std::function<void()> &start, QJsonObject extra = {})
{
    QJsonArray progress;
    QObject::connect(&state, &CoreState::progressChanged, &state, [&state, &progress] {
        if (state.progress() && state.progress()->done > 0)
            progress.append(state.progress()->done);
    });
    state.setToast(std::nullopt);
    start();
    if (!waitFor(state, &CoreState::toastChanged, [&state] { return state.toast().has_value(); }))
        return fail(QStringLiteral("the run did not finish"));
    flushMarkWrites();
    extra.insert(QStringLiteral("toast"), state.toast()->message);
    extra.insert(QStringLiteral("progress"), progress);
    extra.insert(QStringLiteral("summaries"), summaries(state));
    printJson(extra);
    return 0;
}

int applyCommand(CoreState &state, const QStringList &arguments)
{
    const QString name = optionValue(arguments, QStringLiteral("--template"));
    std::optional<IPTCTemplate> chosen;
    for (const IPTCTemplate &candidate : IPTCLibrary::shared().templates()) {
        if (candidate.name == name && !chosen)
            chosen = candidate;
    }
    if (!chosen)
        return fail(QStringLiteral("no template named: %1").arg(name), 2);
    PhotoList photos = state.photos();
    if (hasFlag(arguments, QStringLiteral("--select"))) {
        const auto selected
            = photosNamed(state, optionValue(arguments, QStringLiteral("--select")));
        if (!selected)
            return fail(QStringLiteral("unknown photo in --select"), 2);
        photos = *selected;
    }
    return runAndReport(
        state, [&state, &chosen, photos] { state.iptc().applyIPTCTemplate(*chosen, photos); });
}

int editCommand(CoreState &state, const QStringList &arguments)
{
    const auto photos = photosNamed(state, optionValue(arguments, QStringLiteral("--select")));
    if (!photos || photos->isEmpty())
        return fail(QStringLiteral("iptc edit needs --select with photos of the folder"), 2);
    IPTCEditor editor(IPTCLibrary::shared());
    editor.load(*photos);
    QEventLoop loop;
    QObject::connect(&editor, &IPTCEditor::loadingChanged, &loop, &QEventLoop::quit);
    if (editor.loading())
        loop.exec();
    for (const auto &[name, value] : settings(arguments)) {
        const std::optional<IPTCKey> key = IPTCKeys::fromRaw(name);
        if (!key)
            return fail(QStringLiteral("unknown IPTC key: %1").arg(name), 2);
        if (IPTCKeys::isList(*key))
            editor.setList(*key, splitKeywordInput(value, -1, true));
        else
            editor.setText(*key, value);
    }
    if (hasFlag(arguments, QStringLiteral("--mode"))) {
        const auto mode = IPTCListModes::fromRaw(optionValue(arguments, QStringLiteral("--mode")));
        if (!mode)
            return fail(QStringLiteral("--mode is add or replace"), 2);
        editor.setListMode(*mode);
    }
    QJsonArray mixed;
    for (const IPTCKey key : IPTCKeys::allCases()) {
        if (editor.mixed().contains(key))
            mixed.append(IPTCKeys::rawValue(key));
    }
    return runAndReport(
        state, [&state, &editor] { editor.save(state, {}); },
        QJsonObject { { QStringLiteral("mixed"), mixed } });
}

// "Copiar datos IPTC" on the photo; false when it did not finish.
bool copyFrom(CoreState &state, const std::shared_ptr<Photo> &photo)
{
    state.setCurrentIndex(int(state.visible().indexOf(photo)));
    state.setToast(std::nullopt);
    state.iptc().copyIPTC();
    return waitFor(state, &CoreState::toastChanged, [&state] { return state.toast().has_value(); });
}

int copyCommand(CoreState &state, const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, {});
    const std::shared_ptr<Photo> photo
        = positional.size() == 2 ? photoNamed(state, positional.at(1)) : nullptr;
    if (!photo)
        return fail(QStringLiteral("iptc copy DIR FILE: FILE must be a photo of DIR"), 2);
    if (!copyFrom(state, photo))
        return fail(QStringLiteral("the copy did not finish"));
    printJson(QJsonObject { { QStringLiteral("toast"), state.toast()->message },
        { QStringLiteral("progress"), QJsonArray() },
        { QStringLiteral("summaries"), summaries(state) },
        { QStringLiteral("clipboard"), state.iptc().iptcClipboard()->toJson() } });
    return 0;
}

int pasteCommand(CoreState &state, const QStringList &arguments)
{
    const std::shared_ptr<Photo> from
        = photoNamed(state, optionValue(arguments, QStringLiteral("--from")));
    const auto to = photosNamed(state, optionValue(arguments, QStringLiteral("--to")));
    if (!from || !to || to->isEmpty())
        return fail(QStringLiteral("iptc paste needs --from and --to with photos of DIR"), 2);
    if (!copyFrom(state, from))
        return fail(QStringLiteral("the copy did not finish"));
    const IPTCData copied = *state.iptc().iptcClipboard();
    const QList<IPTCKey> filled = copied.filledKeys();
    const QSet<IPTCKey> keys(filled.cbegin(), filled.cend());
    // As the paste command does.
    return runAndReport(state, [&state, to, copied, keys] {
        writeIPTC(state, *to, QStringLiteral("Pegando datos IPTC"),
            [copied, keys](const IPTCData &data, const IPTCTarget &,
                const std::optional<PhotoMeta> &) { return pastingIPTC(data, keys, copied); });
    });
}

int runCommand(const QString &action, const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--template"), QStringLiteral("--select"),
        QStringLiteral("--mode"), QStringLiteral("--set"), QStringLiteral("--from"),
        QStringLiteral("--to") };
    const QStringList positional = positionalArguments(arguments, valued);
    if (positional.isEmpty() || !QFileInfo(absolutePath(positional.first())).isDir())
        return fail(QStringLiteral("iptc %1 DIR ...: DIR must be a folder").arg(action), 2);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (!openAndWait(state, absolutePath(positional.first())))
        return fail(QStringLiteral("the load did not finish"));
    if (action == QLatin1String("apply"))
        return applyCommand(state, arguments);
    if (action == QLatin1String("edit"))
        return editCommand(state, arguments);
    if (action == QLatin1String("copy"))
        return copyCommand(state, positional);
    return pasteCommand(state, arguments);
}

// ---- Typing rules of the form's rows ------------------------------------------------------

// Every value of a repeated option, in order.
QStringList optionValues(const QStringList &arguments, const QString &name)
{
    QStringList values;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == name)
            values.append(arguments.at(++i));
    }
    return values;
}

int typedCommand(const QStringList &arguments)
{
    const std::optional<IPTCKey> key = IPTCKeys::fromRaw(arguments.value(0));
    if (arguments.size() != 3 || !key)
        return fail(QStringLiteral("iptc typed KEY OLD NEW"), 2);
    const IPTCLibrary &library = IPTCLibrary::shared();
    const TypedText typed = IPTCTyping::typedText(
        *key, arguments.at(1), arguments.at(2), library.codes(), library.addPersons());
    printJson(QJsonObject { { QStringLiteral("text"), typed.text },
        { QStringLiteral("names"), QJsonArray::fromStringList(typed.names) },
        { QStringLiteral("persons"), typed.persons } });
    return 0;
}

int listCommand(const QString &action, const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--item"), QStringLiteral("--suggestion") };
    const QStringList positional = positionalArguments(arguments, valued);
    if (positional.size() != 1)
        return fail(QStringLiteral("iptc %1 DRAFT [--item TEXT]...").arg(action), 2);
    const QStringList items = optionValues(arguments, QStringLiteral("--item"));
    if (action == QLatin1String("commit")) {
        const std::optional<QStringList> committed
            = IPTCTyping::committedDraft(items, positional.first(), IPTCLibrary::shared().codes());
        printJson(QJsonObject {
            { QStringLiteral("items"), QJsonArray::fromStringList(committed.value_or(items)) } });
        return 0;
    }
    printJson(QJsonArray::fromStringList(IPTCTyping::visibleSuggestions(
        positional.first(), items, optionValues(arguments, QStringLiteral("--suggestion")))));
    return 0;
}

int iptcCommand(const QStringList &arguments)
{
    const QString usage
        = QStringLiteral("iptc save|load|apply|edit|copy|paste|typed|commit|suggest ...");
    if (arguments.isEmpty())
        return fail(usage, 2);
    const QString action = arguments.first();
    if (action == QLatin1String("save"))
        return saveCommand(arguments.mid(1));
    if (action == QLatin1String("load"))
        return loadCommand(arguments.mid(1));
    if (action == QLatin1String("typed"))
        return typedCommand(arguments.mid(1));
    if (action == QLatin1String("commit") || action == QLatin1String("suggest"))
        return listCommand(action, arguments.mid(1));
    const QStringList runs { QStringLiteral("apply"), QStringLiteral("edit"),
        QStringLiteral("copy"), QStringLiteral("paste") };
    if (runs.contains(action))
        return runCommand(action, arguments.mid(1));
    return fail(usage, 2);
}

// ---- The library and person codes ----------------------------------------------------------

QJsonObject codesJson(const IPTCCodeTable &codes)
{
    QJsonObject object;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

int iptclibCommand(const QStringList &)
{
    const IPTCLibrary &library = IPTCLibrary::shared();
    printJson(QJsonObject { { QStringLiteral("file"), IPTCLibrary::fileURL() },
        { QStringLiteral("templates"), library.templates().size() },
        { QStringLiteral("codes"), codesJson(library.codes()) } });
    return 0;
}

int codesCommand(const QStringList &arguments)
{
    if (arguments.value(0) == QLatin1String("parse")) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read standard input"));
        QJsonArray entries;
        const QList<IPTCCodeEntry> parsed = parseCodeEntries(QString::fromUtf8(input.readAll()));
        for (const IPTCCodeEntry &entry : parsed)
            entries.append(QJsonObject {
                { QStringLiteral("code"), entry.code }, { QStringLiteral("text"), entry.text } });
        printJson(entries);
        return 0;
    }
    if (arguments.value(0) == QLatin1String("expand") && arguments.size() == 2) {
        const ExpandedCodes expanded
            = expandPersonCodes(arguments.at(1), IPTCLibrary::shared().codes());
        printJson(QJsonObject { { QStringLiteral("text"), expanded.text },
            { QStringLiteral("names"), QJsonArray::fromStringList(expanded.names) } });
        return 0;
    }
    const QString verb = arguments.value(0);
    const QStringList positional
        = positionalArguments(arguments.mid(1), { QStringLiteral("--list") });
    const QUuid list = QUuid::fromString(optionValue(arguments, QStringLiteral("--list")));
    if ((verb == QLatin1String("import") && positional.size() == 1)
        || (verb == QLatin1String("paste") && positional.isEmpty())) {
        IPTCLibrary &library = IPTCLibrary::shared();
        if (!IPTCCodeEdits::list(library, list))
            return fail(QStringLiteral("no code list has the id ")
                + optionValue(arguments, QStringLiteral("--list")));
        if (verb == QLatin1String("import")) {
            IPTCCodeEdits::importFile(library, list, absolutePath(positional.first()));
        } else {
            QFile input;
            if (!input.open(stdin, QIODevice::ReadOnly))
                return fail(QStringLiteral("cannot read standard input"));
            const QByteArray bytes = input.readAll();
            // No input stands for a clipboard without text.
            IPTCCodeEdits::pasteText(
                library, list, bytes.isEmpty() ? QString() : QString::fromUtf8(bytes));
        }
        printJson(IPTCCodeEdits::list(library, list)->toJson());
        return 0;
    }
    return fail(QStringLiteral("codes parse < TEXT | codes expand TEXT | codes import --list ID "
                               "FILE | codes paste --list ID < TEXT"),
        2);
}

QJsonValue idJson(const std::optional<QUuid> &id)
{
    return id ? QJsonValue(id->toString(QUuid::WithoutBraces)) : QJsonValue(QJsonValue::Null);
}

int templatesCommand(const QStringList &arguments)
{
    const QString usage
        = QStringLiteral("templates add | duplicate ID | delete ID | ingest ID|none");
    IPTCLibrary &library = IPTCLibrary::shared();
    const QString verb = arguments.value(0);
    const QString argument = arguments.value(1);
    const std::optional<QUuid> id = QUuid::fromString(argument).isNull()
        ? std::nullopt
        : std::optional<QUuid>(QUuid::fromString(argument));
    std::optional<QUuid> selected;
    if (verb == QLatin1String("add") && arguments.size() == 1) {
        selected = IPTCTemplateEdits::addTemplate(library);
    } else if (verb == QLatin1String("duplicate") && id && arguments.size() == 2) {
        selected = IPTCTemplateEdits::duplicateTemplate(library, id);
        if (!selected)
            selected = id;
    } else if (verb == QLatin1String("delete") && id && arguments.size() == 2) {
        selected = IPTCTemplateEdits::deleteTemplate(library, id);
    } else if (verb == QLatin1String("ingest") && arguments.size() == 2
        && (id || argument == QLatin1String("none"))) {
        if (id)
            IPTCTemplateEdits::setIngest(library, *id, true);
        else
            library.setIngestTemplate(std::nullopt);
        selected = IPTCTemplateEdits::selectFirstIfNone(library, id);
    } else {
        return fail(usage, 2);
    }
    QJsonArray templates;
    for (const IPTCTemplate &item : library.templates())
        templates.append(QJsonObject {
            { QStringLiteral("id"), idJson(item.id) }, { QStringLiteral("name"), item.name } });
    printJson(QJsonObject { { QStringLiteral("selected"), idJson(selected) },
        { QStringLiteral("templates"), templates },
        { QStringLiteral("ingestTemplate"), idJson(library.ingestTemplate()) } });
    return 0;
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
    const TemplateUse use = hasFlag(arguments, QStringLiteral("--filename")) ? TemplateUse::fileName
                                                                             : TemplateUse::text;
    const QString text = positional.at(0);
    const QString expanded = QtConcurrent::run([text, file, use] {
        const IPTCData iptc = IPTCData::load(IPTCTarget { { file }, file });
        return expandTemplateVariables(text, metaOf(file), file, iptc, use);
    }).result();
    printJson(QJsonObject { { QStringLiteral("text"), expanded } });
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("iptc"),
                            QStringLiteral("iptc save --primary P --files A[,B] [--keys k1,k2] "
                                           "--set key=value... | iptc load --primary P "
                                           "--files A[,B] | iptc apply DIR --template NAME "
                                           "[--select A,B] | iptc edit DIR --select A,B "
                                           "[--mode add|replace] --set key=value... | iptc copy "
                                           "DIR FILE | iptc paste DIR --from FILE --to A,B | "
                                           "iptc typed KEY OLD NEW | iptc commit DRAFT "
                                           "[--item TEXT]... | iptc suggest DRAFT [--item "
                                           "TEXT]... [--suggestion TEXT]..."),
                            &iptcCommand)
    && registerProbeCommand(QStringLiteral("iptclib"), QStringLiteral("iptclib"), &iptclibCommand)
    && registerProbeCommand(QStringLiteral("codes"),
        QStringLiteral("codes parse < TEXT | codes expand "
                       "TEXT | codes import --list ID FILE "
                       "| codes paste --list ID < TEXT"),
        &codesCommand)
    && registerProbeCommand(QStringLiteral("templates"),
        QStringLiteral("templates add | duplicate ID | "
                       "delete ID | ingest ID|none"),
        &templatesCommand)
    && registerProbeCommand(
        QStringLiteral("expand"), QStringLiteral("expand TEXT FILE [--filename]"), &expandCommand);

} // namespace
