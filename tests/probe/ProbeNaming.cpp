// File naming: rendering a name from a pattern, the stored form of patterns, the older
// placeholder strings and the fixed tables.
//
//   name render PATTERN --date YYYY-MM-DDTHH:MM:SS [--seq N] [--digits N] [--camera T]
//          [--original T] [--session T] [--folder T]
//       PATTERN is the stored JSON text or "default"; the date is local time; seq 1 and digits 4
//       unless given, no camera unless given. Prints {"name", "parts": [each block's part]}.
//   name read TEXT
//       The pattern TEXT reads as, written back as stored (an object), or null.
//   name legacy TEXT
//       The pattern of an older placeholder string (an object).
//   name tables
//       {"default": pattern, "presets": [{"title","pattern"}], "separators": [{"value","label"}],
//       "formats": [{"kind","format","label"}]}
//   name edit PATTERN OP...
//       The editor's edits applied in order to PATTERN (stored JSON text or "default"); OP is
//       add:KIND, remove:I, move:I:OFFSET, drop:I:J (block I dropped on block J), dropend:I,
//       clear or preset:TITLE, with I and J block positions at that moment (a position past
//       the blocks names no block). Prints {"pattern","warning","counterControls"}.
//   name presets KIND,...
//       The titles of the templates offered to an editor whose palette has those kinds.

#include "ProbeRegistry.h"

#include "naming/NamePattern.h"
#include "naming/NamePatternEdit.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

std::optional<qint64> integerOption(
    const QStringList &arguments, const QString &name, qint64 fallback)
{
    const QString text = optionValue(arguments, name);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

int renderCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--date"), QStringLiteral("--seq"),
        QStringLiteral("--digits"), QStringLiteral("--camera"), QStringLiteral("--original"),
        QStringLiteral("--session"), QStringLiteral("--folder") };
    const QStringList positional = positionalArguments(arguments, valued);
    if (positional.size() != 1)
        return fail(QStringLiteral("name render PATTERN --date YYYY-MM-DDTHH:MM:SS ..."), 2);
    const std::optional<NamePattern> pattern = positional.at(0) == QLatin1String("default")
        ? NamePattern::defaultPattern()
        : NamePattern::fromJSON(positional.at(0));
    if (!pattern)
        return fail(QStringLiteral("the pattern does not read"));

    NameValues values;
    values.date = QDateTime::fromString(
        optionValue(arguments, QStringLiteral("--date")), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const std::optional<qint64> seq = integerOption(arguments, QStringLiteral("--seq"), 1);
    const std::optional<qint64> digits = integerOption(arguments, QStringLiteral("--digits"), 4);
    if (!values.date.isValid() || !seq || !digits)
        return fail(QStringLiteral("--date, --seq or --digits does not read"), 2);
    values.seq = *seq;
    values.digits = *digits;
    if (arguments.contains(QStringLiteral("--camera")))
        values.camera = optionValue(arguments, QStringLiteral("--camera"));
    values.original = optionValue(arguments, QStringLiteral("--original"));
    values.session = optionValue(arguments, QStringLiteral("--session"));
    values.folder = optionValue(arguments, QStringLiteral("--folder"));

    QJsonArray parts;
    for (const NameToken &token : std::as_const(pattern->tokens))
        parts.append(token.render(values, pattern->separator));
    printJson(QJsonObject {
        { QStringLiteral("name"), pattern->render(values) },
        { QStringLiteral("parts"), parts },
    });
    return 0;
}

int tablesCommand()
{
    QJsonArray presets;
    for (const NamePatternPreset &preset : NamePattern::presets()) {
        presets.append(QJsonObject {
            { QStringLiteral("title"), preset.title },
            { QStringLiteral("pattern"), preset.pattern.toJson() },
        });
    }
    QJsonArray separators;
    for (const NamePattern::Separator &separator : NamePattern::separators()) {
        separators.append(QJsonObject {
            { QStringLiteral("value"), separator.value },
            { QStringLiteral("label"), separator.label },
        });
    }
    QJsonArray formats;
    for (const NameToken::Kind kind : NameTokenKinds::allCases()) {
        for (const NameTokenKinds::FormatChoice &choice : NameTokenKinds::formats(kind)) {
            formats.append(QJsonObject {
                { QStringLiteral("kind"), NameTokenKinds::rawValue(kind) },
                { QStringLiteral("format"), choice.format },
                { QStringLiteral("label"), choice.label },
            });
        }
    }
    printJson(QJsonObject {
        { QStringLiteral("default"), NamePattern::defaultPattern().toJson() },
        { QStringLiteral("presets"), presets },
        { QStringLiteral("separators"), separators },
        { QStringLiteral("formats"), formats },
    });
    return 0;
}

std::optional<NamePattern> patternArgument(const QString &text)
{
    if (text == QLatin1String("default"))
        return NamePattern::defaultPattern();
    return NamePattern::fromJSON(text);
}

// The id of the block at a position given as text; a fresh id (no block's) for a position
// outside the blocks, so that a stale position behaves like a stale chip.
std::optional<QUuid> blockAt(const NamePattern &pattern, const QString &text)
{
    bool ok = false;
    const qint64 index = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (index < 0 || index >= pattern.tokens.size())
        return QUuid::createUuid();
    return pattern.tokens.at(qsizetype(index)).id;
}

// One edit; false when OP does not read.
bool applyEdit(NamePattern &pattern, const QString &op)
{
    const QStringList parts = op.split(QLatin1Char(':'));
    const QString verb = parts.first();
    const auto idText = [&pattern](const QString &text) {
        const std::optional<QUuid> id = blockAt(pattern, text);
        return id ? QStringList { id->toString(QUuid::WithoutBraces) } : QStringList();
    };
    if (verb == QLatin1String("add") && parts.size() == 2) {
        const std::optional<NameToken::Kind> kind = NameTokenKinds::fromRaw(parts.at(1));
        if (kind)
            NamePatternEdit::add(pattern, *kind);
        return kind.has_value();
    }
    if (verb == QLatin1String("remove") && parts.size() == 2) {
        const std::optional<QUuid> id = blockAt(pattern, parts.at(1));
        if (id)
            NamePatternEdit::remove(pattern, *id);
        return id.has_value();
    }
    if (verb == QLatin1String("move") && parts.size() == 3) {
        const std::optional<QUuid> id = blockAt(pattern, parts.at(1));
        bool ok = false;
        const qint64 offset = parts.at(2).toLongLong(&ok);
        if (id && ok)
            NamePatternEdit::move(pattern, *id, offset);
        return id && ok;
    }
    if (verb == QLatin1String("drop") && parts.size() == 3) {
        const QStringList dragged = idText(parts.at(1));
        const std::optional<QUuid> target = blockAt(pattern, parts.at(2));
        if (dragged.isEmpty() || !target)
            return false;
        NamePatternEdit::dropOnBlock(pattern, dragged, *target);
        return true;
    }
    if (verb == QLatin1String("dropend") && parts.size() == 2) {
        const QStringList dragged = idText(parts.at(1));
        if (dragged.isEmpty())
            return false;
        NamePatternEdit::dropAtEnd(pattern, dragged);
        return true;
    }
    if (verb == QLatin1String("clear") && parts.size() == 1) {
        NamePatternEdit::clear(pattern);
        return true;
    }
    if (verb == QLatin1String("preset") && parts.size() >= 2) {
        const QString title = op.mid(verb.size() + 1);
        const QList<NamePatternPreset> presets = NamePattern::presets();
        for (const NamePatternPreset &preset : presets) {
            if (preset.title == title) {
                NamePatternEdit::applyPreset(pattern, preset);
                return true;
            }
        }
    }
    return false;
}

int editCommand(const QStringList &arguments)
{
    std::optional<NamePattern> pattern = patternArgument(arguments.value(0));
    if (!pattern)
        return fail(QStringLiteral("the pattern does not read"));
    for (const QString &op : arguments.mid(1)) {
        if (!applyEdit(*pattern, op))
            return fail(QStringLiteral("the edit does not read: %1").arg(op), 2);
    }
    printJson(QJsonObject {
        { QStringLiteral("pattern"), pattern->toJson() },
        { QStringLiteral("warning"), NamePatternEdit::showsWarning(*pattern) },
        { QStringLiteral("counterControls"), NamePatternEdit::showsCounterControls(*pattern) },
    });
    return 0;
}

int presetsCommand(const QString &kindList)
{
    QList<NameToken::Kind> kinds;
    for (const QString &raw : kindList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<NameToken::Kind> kind = NameTokenKinds::fromRaw(raw);
        if (!kind)
            return fail(QStringLiteral("unknown kind: %1").arg(raw), 2);
        kinds.append(*kind);
    }
    QJsonArray titles;
    for (const NamePatternPreset &preset : NamePatternEdit::presetsFor(kinds))
        titles.append(preset.title);
    printJson(titles);
    return 0;
}

int nameCommand(const QStringList &arguments)
{
    const QString action = arguments.value(0);
    if (action == QLatin1String("render"))
        return renderCommand(arguments.mid(1));
    if (action == QLatin1String("tables") && arguments.size() == 1)
        return tablesCommand();
    if (action == QLatin1String("edit") && arguments.size() >= 2)
        return editCommand(arguments.mid(1));
    if (action == QLatin1String("presets") && arguments.size() == 2)
        return presetsCommand(arguments.at(1));
    if (arguments.size() != 2)
        return fail(QStringLiteral("name render|read|legacy|tables|edit|presets"), 2);
    if (action == QLatin1String("read")) {
        const std::optional<NamePattern> pattern = NamePattern::fromJSON(arguments.at(1));
        printJson(pattern ? QJsonValue(pattern->toJson()) : QJsonValue(QJsonValue::Null));
        return 0;
    }
    if (action == QLatin1String("legacy")) {
        printJson(NamePattern::fromLegacy(arguments.at(1)).toJson());
        return 0;
    }
    return fail(QStringLiteral("name render|read|legacy|tables|edit|presets"), 2);
}

const bool registered = registerProbeCommand(QStringLiteral("name"),
    QStringLiteral(
        "name render PATTERN|default --date YYYY-MM-DDTHH:MM:SS [--seq N] "
        "[--digits N] [--camera T] [--original T] [--session T] [--folder T] | "
        "name read TEXT | name legacy TEXT | name tables | name edit PATTERN|default OP... | "
        "name presets KIND,..."),
    &nameCommand);

} // namespace
