/*
 * Keeps the batch rename settings in the Preferences passed to each call and turns them into name
 * patterns. Readers supply a default where nothing is stored, and no setting is cached, so a
 * change shows at the next call. Patterns come from the typed name, from a template's kinds or
 * from stored JSON; the reverse step finds the template that a pattern matches. The fixed choices,
 * their labels and the window's first size are here too.
 */
#include "fileops/RenameOptions.h"

#include "platform/prefs/Preferences.h"

#include <algorithm>

namespace {

using Kind = NameToken::Kind;

// A missing value and a text that fromRaw does not recognise both end as `keep`, so a damaged
// setting changes no names.
NameCase storedCase(const Preferences &store, const QString &key)
{
    return NameCases::fromRaw(store.string(key).value_or(QString())).value_or(NameCase::keep);
}

} // namespace

// An unset mode compares unequal, so the simple mode is the default.
bool RenameOptions::isCustom(const Preferences &store)
{
    return store.string(kModeKey) == QStringLiteral("custom");
}

// Only a missing value becomes "_"; an empty string from the store is returned as it is, since it
// stands for the choice "Ninguno".
QString RenameOptions::separator(const Preferences &store)
{
    return store.string(kSeparatorKey).value_or(QStringLiteral("_"));
}

qint64 RenameOptions::start(const Preferences &store)
{
    return store.integer(kStartKey).value_or(1);
}

qint64 RenameOptions::digits(const Preferences &store)
{
    return store.integer(kDigitsKey).value_or(3);
}

bool RenameOptions::caseOn(const Preferences &store)
{
    return store.boolValue(kCaseOnKey).value_or(false);
}

// The choice as stored, even while the case switch is off; nameCase() gives the one in effect.
// Turning the switch off thus does not lose the choice.
NameCase RenameOptions::chosenNameCase(const Preferences &store)
{
    return storedCase(store, kNameCaseKey);
}

NameCase RenameOptions::chosenExtCase(const Preferences &store)
{
    return storedCase(store, kExtCaseKey);
}

NameCase RenameOptions::nameCase(const Preferences &store)
{
    return caseOn(store) ? chosenNameCase(store) : NameCase::keep;
}

NameCase RenameOptions::extCase(const Preferences &store)
{
    return caseOn(store) ? chosenExtCase(store) : NameCase::keep;
}

// Empty both when no pattern is stored and when fromJSON gives none for the text.
std::optional<NamePattern> RenameOptions::storedPattern(const Preferences &store)
{
    const std::optional<QString> text = store.string(kPatternKey);
    return text ? NamePattern::fromJSON(*text) : std::nullopt;
}

void RenameOptions::setCustom(Preferences &store, bool custom)
{
    store.setValue(kModeKey, custom ? QStringLiteral("custom") : QStringLiteral("simple"));
}

void RenameOptions::setSeparator(Preferences &store, const QString &separator)
{
    store.setValue(kSeparatorKey, separator);
}

void RenameOptions::setStart(Preferences &store, qint64 start)
{
    store.setValue(kStartKey, start);
}

void RenameOptions::setDigits(Preferences &store, qint64 digits)
{
    store.setValue(kDigitsKey, digits);
}

void RenameOptions::setCaseOn(Preferences &store, bool on)
{
    store.setValue(kCaseOnKey, on);
}

void RenameOptions::setNameCase(Preferences &store, NameCase nameCase)
{
    store.setValue(kNameCaseKey, NameCases::rawValue(nameCase));
}

void RenameOptions::setExtCase(Preferences &store, NameCase extCase)
{
    store.setValue(kExtCaseKey, NameCases::rawValue(extCase));
}

void RenameOptions::setPattern(Preferences &store, const NamePattern &pattern)
{
    store.setValue(kPatternKey, pattern.jsonString());
}

// The ids "simple" and the kind sequences are what selectedTemplateID compares. Two templates with
// the same sequence would make the later one unreachable there, as the first match wins.
const QList<RenameTemplate> &RenameOptions::templates()
{
    static const QList<RenameTemplate> list {
        { QStringLiteral("simple"), QStringLiteral("Nombre y número"),
            { Kind::text, Kind::counter } },
        { QStringLiteral("date-name"), QStringLiteral("Fecha, nombre y número"),
            { Kind::date, Kind::text, Kind::counter } },
        { QStringLiteral("name-original"), QStringLiteral("Nombre y número de cámara"),
            { Kind::text, Kind::original } },
        { QStringLiteral("date-original"), QStringLiteral("Fecha y número de cámara"),
            { Kind::date, Kind::original } },
        { QStringLiteral("date-time"), QStringLiteral("Fecha y hora"),
            { Kind::date, Kind::time, Kind::counter } },
        { QStringLiteral("camera"), QStringLiteral("Cámara, fecha y número"),
            { Kind::camera, Kind::date, Kind::counter } },
        { QStringLiteral("number"), QStringLiteral("Solo número"), { Kind::counter } },
    };
    return list;
}

// Each entry pairs the stored value with its label; the last has an empty value.
const QList<RenameSeparator> &RenameOptions::separators()
{
    static const QList<RenameSeparator> list {
        { QStringLiteral("_"), QStringLiteral("_") },
        { QStringLiteral("-"), QStringLiteral("-") },
        { QStringLiteral("."), QStringLiteral(".") },
        { QStringLiteral(" "), QStringLiteral("Espacio") },
        { QString(), QStringLiteral("Ninguno") },
    };
    return list;
}

const QList<NameToken::Kind> &RenameOptions::offeredKinds()
{
    static const QList<Kind> kinds { Kind::text, Kind::original, Kind::counter, Kind::date,
        Kind::time, Kind::camera, Kind::folder };
    return kinds;
}

QString RenameOptions::nameCaseLabel(NameCase nameCase)
{
    switch (nameCase) {
    case NameCase::keep:
        return QStringLiteral("Sin cambios");
    case NameCase::lower:
        return QStringLiteral("minúsculas");
    case NameCase::upper:
        return QStringLiteral("MAYÚSCULAS");
    }
    // Reached only with a value outside the enumeration.
    return {};
}

QString RenameOptions::extCaseLabel(NameCase extCase)
{
    switch (extCase) {
    case NameCase::keep:
        return QStringLiteral("Sin cambios");
    case NameCase::lower:
        return QStringLiteral(".nef");
    case NameCase::upper:
        return QStringLiteral(".NEF");
    }
    return {};
}

// Only text tokens receive `name`; the other kinds are made with an empty string.
NamePattern RenameOptions::templatePattern(
    const QList<NameToken::Kind> &kinds, const QString &name, const Preferences &store)
{
    NamePattern pattern;
    for (const Kind kind : kinds)
        pattern.tokens.append(NameToken::make(kind, kind == Kind::text ? name : QString()));
    pattern.separator = separator(store);
    // Two or more parts would run together without a separator, so "_" replaces an empty one in
    // this pattern; the stored setting stays unchanged. A single part, as in "number", keeps it
    // empty.
    if (pattern.separator.isEmpty() && kinds.size() >= 2)
        pattern.separator = QStringLiteral("_");
    return pattern;
}

// Strips spaces and tabs only, whereas QString::trimmed() would also take line breaks and other
// white space. Two spaces, "Boda", a space and a tab give first = 2 and end = 6, so four
// characters remain. An all-blank text gives an empty string.
QString RenameOptions::trimmedName(const QString &typedName)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype first = 0;
    qsizetype end = typedName.size();
    while (first < end && blank(typedName.at(first)))
        ++first;
    while (end > first && blank(typedName.at(end - 1)))
        --end;
    return typedName.mid(first, end - first);
}

// A blank name leaves the counter alone, so the pattern always has a token. Unlike
// templatePattern, an empty separator is kept here.
NamePattern RenameOptions::simplePattern(const QString &typedName, const Preferences &store)
{
    NamePattern pattern;
    const QString name = trimmedName(typedName);
    if (!name.isEmpty())
        pattern.tokens.append(NameToken::make(Kind::text, name));
    pattern.tokens.append(NameToken::make(Kind::counter));
    pattern.separator = separator(store);
    return pattern;
}

// In custom mode only the kinds and their order count, not the texts or the separator: date then
// original gives "date-original", original then date gives "custom".
QString RenameOptions::selectedTemplateID(const NamePattern &pattern, const Preferences &store)
{
    if (!isCustom(store))
        return QStringLiteral("simple");
    QList<Kind> kinds;
    for (const NameToken &token : pattern.tokens)
        kinds.append(token.kind);
    for (const RenameTemplate &candidate : templates()) {
        // Skipped because "simple" names the other mode: text then counter in custom mode is
        // reported as "custom".
        if (candidate.id != QLatin1String("simple") && candidate.kinds == kinds)
            return candidate.id;
    }
    return QStringLiteral("custom");
}

// Leaves a margin of 80 by 70, with the lower bounds applied last so that they win. A 1280 by 720
// area gives 1200 by 650; one of 1024 by 600 gives 1120 by 640.
QSize RenameOptions::initialSize(const std::optional<QSize> &visibleFrame)
{
    if (!visibleFrame)
        return QSize(1320, 780);
    return QSize(std::max(std::min(visibleFrame->width() - 80, 1320), 1120),
        std::max(std::min(visibleFrame->height() - 70, 780), 640));
}
