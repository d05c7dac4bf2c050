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

#include "ProbeRegistry.h"

#include "ingest/NamePattern.h"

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

int nameCommand(const QStringList &arguments)
{
    const QString action = arguments.value(0);
    if (action == QLatin1String("render"))
        return renderCommand(arguments.mid(1));
    if (action == QLatin1String("tables") && arguments.size() == 1)
        return tablesCommand();
    if (arguments.size() != 2)
        return fail(QStringLiteral("name render|read|legacy|tables"), 2);
    if (action == QLatin1String("read")) {
        const std::optional<NamePattern> pattern = NamePattern::fromJSON(arguments.at(1));
        printJson(pattern ? QJsonValue(pattern->toJson()) : QJsonValue(QJsonValue::Null));
        return 0;
    }
    if (action == QLatin1String("legacy")) {
        printJson(NamePattern::fromLegacy(arguments.at(1)).toJson());
        return 0;
    }
    return fail(QStringLiteral("name render|read|legacy|tables"), 2);
}

const bool registered = registerProbeCommand(QStringLiteral("name"),
    QStringLiteral("name render PATTERN|default --date YYYY-MM-DDTHH:MM:SS [--seq N] "
                   "[--digits N] [--camera T] [--original T] [--session T] [--folder T] | "
                   "name read TEXT | name legacy TEXT | name tables"),
    &nameCommand);

} // namespace
