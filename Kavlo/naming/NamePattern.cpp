/*
 * Expands a pattern of blocks with the facts of one file into a file name, and converts patterns
 * to and from JSON and older placeholder strings. There are two rendering routes:
 * NamePattern::render asks each token for its part afresh, while NamePatternRenderer works on its
 * own copy of the tokens and keeps parts between files. Both drop empty parts, join the rest with
 * the separator and finish with the same clean-up, so a change to how one route forms a part must
 * be matched in the other. Reading JSON is all or nothing, whereas reading a placeholder string
 * ends in a usable pattern whatever the text.
 */
#include "naming/NamePattern.h"

#include "naming/NameDateFormatter.h"
#include "navigation/CleanFileName.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>

namespace {

// Lookups go by the `kind` field, so the order of the rows matters in two places only: allCases
// lists the kinds in it, and the first row is the fallback of kindRow.
struct KindRow
{
    NameToken::Kind kind;
    const char *rawValue;
    const char *label;
    const char *icon;
    float red;
    float green;
    float blue;
};

// One table for the raw texts, the order of the kinds, their names, symbols and colours.
constexpr KindRow kKinds[] = {
    { NameToken::Kind::date, "date", "Fecha", "calendar", 0.30f, 0.55f, 0.85f },
    { NameToken::Kind::time, "time", "Hora", "clock", 0.35f, 0.70f, 0.80f },
    { NameToken::Kind::session, "session", "Sesión", "tag", 0.85f, 0.55f, 0.25f },
    { NameToken::Kind::counter, "counter", "Número", "number", 0.35f, 0.70f, 0.40f },
    { NameToken::Kind::camera, "camera", "Cámara", "camera", 0.60f, 0.45f, 0.80f },
    { NameToken::Kind::original, "original", "Nombre original", "doc", 0.55f, 0.55f, 0.58f },
    { NameToken::Kind::text, "text", "Texto", "character.cursor.ibeam", 0.80f, 0.40f, 0.55f },
    { NameToken::Kind::folder, "folder", "Carpeta", "folder", 0.55f, 0.68f, 0.70f },
};

// A linear search through eight rows. A value outside the enum gets the date row, so callers can
// use the reference without a check.
const KindRow &kindRow(NameToken::Kind kind)
{
    for (const KindRow &row : kKinds) {
        if (row.kind == kind)
            return row;
    }
    return kKinds[0];
}

// The width asked for is clamped to these bounds wherever a counter is written: for counter 7, a
// width of 0 gives "7" and a width of 12 gives "00000007". Numbers with more than eight digits are
// still written whole.
constexpr qint64 kMinDigits = 1;
constexpr qint64 kMaxDigits = 8;

// The counter in decimal, zero-padded on the left to `width` characters, a minus sign counting
// within the width; a longer number is never cut. Appended to `text`.
void appendPaddedNumber(QString &text, qint64 value, qint64 width)
{
    // The digits from the right, in unsigned arithmetic so that the lowest value has its own.
    char digits[24];
    int count = 0;
    // Negating the signed value would overflow for the lowest qint64; the unsigned subtraction
    // wraps to the right magnitude, 9223372036854775808. That has 19 digits, so the 24 characters
    // above are enough for any value.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    // The body runs at least once, so zero gives the digit "0" and the text is never empty. The
    // in-place counter of NamePatternRenderer::render relies on this.
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    const qsizetype sign = value < 0 ? 1 : 0;
    // For -7 in width 4 there is one sign and one digit, so two zeros are added: "-007". For 12345
    // in width 3 the difference is -2, which becomes no zeros, and the number stays whole.
    const qsizetype zeros = qMax<qsizetype>(0, qsizetype(width) - sign - count);
    const qsizetype start = text.size();
    text.resize(start + sign + zeros + count);
    QChar *out = text.data() + start;
    if (sign)
        *out++ = QLatin1Char('-');
    for (qsizetype i = 0; i < zeros; ++i)
        *out++ = QLatin1Char('0');
    // The digits were collected from the right, so reading the buffer backwards puts the highest
    // one first.
    while (count > 0)
        *out++ = QLatin1Char(digits[--count]);
}

// `text` appended to `name`, whose room is mostly there already.
void appendText(QString &name, QStringView text)
{
    // The old length is taken before the resize, as it is where the new text starts. `text` must
    // not be a view into `name` itself: the resize may move the storage and leave such a view
    // dangling.
    const qsizetype at = name.size();
    name.resize(at + text.size());
    std::memcpy(
        static_cast<void *>(name.data() + at), text.data(), size_t(text.size()) * sizeof(QChar));
}

QString paddedNumber(qint64 value, qint64 width)
{
    QString text;
    appendPaddedNumber(text, value, width);
    return text;
}

// Whether cleanFileName leaves the name as it is, seen without its work: printable ASCII
// without "/" or ":", no "." or space first, no space last, short enough never to be cut.
bool isPlainName(const QString &name)
{
    // A false answer only costs a call of cleanFileName, while a wrong true would let a name
    // through uncleaned. The tests therefore lean towards false: an accented letter, for instance,
    // is enough to take the longer way. The emptiness test must also stay ahead of front() and
    // back().
    if (name.isEmpty() || name.size() > 200)
        return false;
    const char16_t first = name.front().unicode();
    const char16_t last = name.back().unicode();
    if (first == u'.' || first == u' ' || last == u' ')
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u <= 0x7E && u != u'/' && u != u':';
    });
}

// An empty format is replaced before the lookup, so it shares the cached formatter of the fallback
// instead of getting one of its own.
QString formattedDate(const QDateTime &date, const QString &format, const QString &fallback)
{
    return NameDateFormatter::cached(format.isEmpty() ? fallback : format).string(date);
}

// The words of the session joined into one part. With the separator "-", a sanitized "a b" becomes
// "a-b"; with an empty separator or ".", it becomes "a_b".
QString sessionPart(const QString &session, const QString &separator)
{
    const QString joiner
        = separator.isEmpty() || separator == QLatin1String(".") ? QStringLiteral("_") : separator;
    const QString words = sanitizeNamePart(session);
    if (!words.contains(QLatin1Char(' ')))
        return words;
    // Skipping the empty pieces makes a run of several spaces count as one joint, so "a  b" also
    // gives a single joiner between the words.
    return words.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(joiner);
}

} // namespace

NameToken NameToken::make(Kind kind, const QString &text)
{
    return NameToken { QUuid::createUuid(), kind, NameTokenKinds::defaultFormat(kind), text };
}

// A separate function for one block, with nothing kept between calls. An empty result means the
// block has no part, and the caller then leaves out its separator as well.
QString NameToken::render(const NameValues &values, const QString &separator) const
{
    switch (kind) {
    case Kind::date:
        return formattedDate(values.date, format, QStringLiteral("yyyyMMdd"));
    case Kind::time:
        return formattedDate(values.date, format, QStringLiteral("HHmmss"));
    case Kind::session:
        return sessionPart(values.session, separator);
    case Kind::counter:
        return paddedNumber(values.seq, qBound(kMinDigits, values.digits, kMaxDigits));
    case Kind::camera:
        // An absent model is treated as empty text. Spaces are removed here, unlike in the session
        // block, so a sanitized "AB 12" gives "AB12".
        return sanitizeNamePart(values.camera.value_or(QString())).remove(QLatin1Char(' '));
    case Kind::original:
        // The only text taken as it is: it meets no clean-up until the cleanFileName of the whole
        // name.
        return values.original;
    case Kind::text:
        return sanitizeNamePart(text);
    case Kind::folder:
        return sanitizeNamePart(values.folder);
    }
    return QString();
}

// Hashes the same four fields that operator== compares, so equal tokens have equal hashes. The id
// is among them: two blocks of the same kind and format still count as different.
size_t qHash(const NameToken &token, size_t seed)
{
    return qHashMulti(seed, token.id, int(token.kind), token.format, token.text);
}

QString NameTokenKinds::rawValue(NameToken::Kind kind)
{
    return QString::fromLatin1(kindRow(kind).rawValue);
}

std::optional<NameToken::Kind> NameTokenKinds::fromRaw(const QString &rawValue)
{
    for (const KindRow &row : kKinds) {
        if (rawValue == QLatin1String(row.rawValue))
            return row.kind;
    }
    return std::nullopt;
}

const QList<NameToken::Kind> &NameTokenKinds::allCases()
{
    // Built from the table on first use and shared from then on; the initialisation of a local
    // static is safe across threads.
    static const QList<NameToken::Kind> kinds = [] {
        QList<NameToken::Kind> list;
        for (const KindRow &row : kKinds)
            list.append(row.kind);
        return list;
    }();
    return kinds;
}

// The order matters beyond the menu: defaultFormat takes the first entry, so moving another one to
// the front changes the format given to new blocks.
QList<NameTokenKinds::FormatChoice> NameTokenKinds::formats(NameToken::Kind kind)
{
    switch (kind) {
    case NameToken::Kind::date:
        return {
            { QStringLiteral("yyyyMMdd"), QStringLiteral("20261006") },
            { QStringLiteral("yyyy-MM-dd"), QStringLiteral("2026-10-06") },
            { QStringLiteral("yyMMdd"), QStringLiteral("261006") },
            { QStringLiteral("ddMMyyyy"), QStringLiteral("06102026") },
            { QStringLiteral("dd-MM-yyyy"), QStringLiteral("06-10-2026") },
        };
    case NameToken::Kind::time:
        return {
            { QStringLiteral("HHmmss"), QStringLiteral("143005") },
            { QStringLiteral("HH-mm-ss"), QStringLiteral("14-30-05") },
            { QStringLiteral("HHmm"), QStringLiteral("1430") },
        };
    default:
        return {};
    }
}

QString NameTokenKinds::defaultFormat(NameToken::Kind kind)
{
    const QList<FormatChoice> choices = formats(kind);
    return choices.isEmpty() ? QString() : choices.first().format;
}

QColor NameTokenKinds::color(NameToken::Kind kind)
{
    const KindRow &row = kindRow(kind);
    return QColor::fromRgbF(row.red, row.green, row.blue);
}

// Read as UTF-8 because labels such as "Sesión" hold accented letters; the raw values and icon
// names are plain ASCII, for which Latin-1 is enough.
QString NameTokenKinds::label(NameToken::Kind kind)
{
    return QString::fromUtf8(kindRow(kind).label);
}

QString NameTokenKinds::icon(NameToken::Kind kind)
{
    return QString::fromLatin1(kindRow(kind).icon);
}

QString NamePattern::render(const NameValues &values, LongName longName) const
{
    // The non-empty parts joined by the separator.
    QString name;
    for (const NameToken &token : tokens) {
        const QString part = token.render(values, separator);
        // Skipping before the separator is added keeps separators from doubling: date, empty
        // session and counter 1 in width 3 give "20261006_001", not "20261006__001".
        if (part.isEmpty())
            continue;
        if (!name.isEmpty())
            name += separator;
        name += part;
    }
    return cleanFileName(name, longName);
}

NamePatternRenderer::NamePatternRenderer(const NamePattern &pattern, LongName longName)
    : m_separator(pattern.separator)
    , m_longName(longName)
{
    m_parts.reserve(size_t(pattern.tokens.size()));
    for (const NameToken &token : pattern.tokens) {
        Part part;
        part.token = token;
        if (token.kind == NameToken::Kind::date || token.kind == NameToken::Kind::time) {
            // These fallbacks repeat those of NameToken::render and must stay equal to them, or
            // the two routes would name the same file differently.
            const QString fallback = token.kind == NameToken::Kind::date
                ? QStringLiteral("yyyyMMdd")
                : QStringLiteral("HHmmss");
            // Keeping a bare pointer is sound because cached formatters live until the process
            // ends.
            part.formatter
                = &NameDateFormatter::cached(token.format.isEmpty() ? fallback : token.format);
            part.clock.emplace(*part.formatter);
            part.dayOnly = part.formatter->isDayOnly();
        }
        m_parts.push_back(std::move(part));
    }
}

// The part of one block, using what `part` kept from the previous file and updating it. Counter
// blocks do not come here, as render writes them itself.
QString NamePatternRenderer::partOf(Part &part, const NameValues &values) const
{
    const NameToken &token = part.token;
    if (part.formatter) {
        // An invalid date has no instant to give the clock, and its part is empty in the other
        // route too.
        if (!values.date.isValid())
            return QString();
        const std::optional<qint64> local
            = part.clock->localMilliseconds(values.date.toMSecsSinceEpoch());
        // Without an offset there is no local time to work from, so the formatter is handed the
        // date itself, as in NameToken::render.
        if (!local)
            return part.formatter->string(values.date);
        if (!part.dayOnly)
            return part.formatter->stringAtLocal(values.date, *local);
        const qint64 day = NameDateFormatter::daysOf(*local);
        // The `kept` flag is needed because keptDay starts at 0, which is also the real day number
        // of 1 January 1970; without it, a first file of that day would get the empty initial
        // text.
        if (!part.kept || part.keptDay != day) {
            part.keptPart = part.formatter->stringAtLocal(values.date, *local);
            part.keptDay = day;
            part.kept = true;
        }
        return part.keptPart;
    }
    // Points at the one value this block depends on, to compare it without copying. The separator
    // also shapes a session part, but it is fixed for the life of the renderer.
    const QString *value = nullptr;
    switch (token.kind) {
    case NameToken::Kind::session:
        value = &values.session;
        break;
    case NameToken::Kind::camera:
        if (!values.camera) {
            static const QString none;
            value = &none;
        } else {
            value = &*values.camera;
        }
        break;
    case NameToken::Kind::folder:
        value = &values.folder;
        break;
    default:
        // Original and text blocks, which are rendered again for every file.
        return token.render(values, m_separator);
    }
    if (!part.kept || part.keptValue != *value) {
        // Only the three values that can be kept are filled in, which spares copying the date and
        // the original name. The token's kind then picks the one it needs, the same one that was
        // compared above.
        NameValues only;
        only.session = values.session;
        only.camera = values.camera;
        only.folder = values.folder;
        part.keptPart = token.render(only, m_separator);
        part.keptValue = *value;
        part.kept = true;
    }
    return part.keptPart;
}

QString NamePatternRenderer::render(const NameValues &values)
{
    QString name;
    render(values, name);
    return name;
}

// `name` is only an output: whatever it held is dropped, and its storage is reused where possible.
void NamePatternRenderer::render(const NameValues &values, QString &name)
{
    // Cut to zero length rather than cleared, since clear() would give up the storage that the
    // next name is meant to reuse.
    if (!name.isEmpty())
        name.resize(0);
    // Room for most names at once; asked only when missing, as a reserve() of the capacity
    // there is would allocate it again.
    if (name.capacity() < 64)
        name.reserve(64);
    for (Part &part : m_parts) {
        // The counter is never empty, and is written in place.
        if (part.token.kind == NameToken::Kind::counter) {
            // The separator goes in front of a part only once something has been written, so empty
            // leading blocks leave no separator at the start.
            if (!name.isEmpty())
                appendText(name, m_separator);
            appendPaddedNumber(name, values.seq, qBound(kMinDigits, values.digits, kMaxDigits));
            continue;
        }
        const QString text = partOf(part, values);
        if (text.isEmpty())
            continue;
        if (!name.isEmpty())
            appendText(name, m_separator);
        appendText(name, text);
    }
    // Most of the saving for ordinary names is here: a name such as "20261006_001" passes the
    // check and skips the clean-up. An empty name fails it, so cleanFileName decides what becomes
    // of that, as in NamePattern::render.
    if (!isPlainName(name))
        name = cleanFileName(name, m_longName);
}

bool NamePattern::hasUniqueToken() const
{
    return contains(NameToken::Kind::counter) || contains(NameToken::Kind::original);
}

bool NamePattern::contains(NameToken::Kind kind) const
{
    return std::any_of(tokens.cbegin(), tokens.cend(),
        [kind](const NameToken &token) { return token.kind == kind; });
}

const NamePattern &NamePattern::defaultPattern()
{
    // The block ids are drawn once, at the first call. Every copy of this pattern carries the same
    // ids, and so compares equal to it until changed.
    static const NamePattern pattern {
        {
            NameToken::make(NameToken::Kind::date),
            NameToken::make(NameToken::Kind::session),
            NameToken::make(NameToken::Kind::counter),
        },
        QStringLiteral("_"),
    };
    return pattern;
}

QList<NamePatternPreset> NamePattern::presets()
{
    using Kind = NameToken::Kind;
    // Each block is made with its kind's default format and a new id, so two calls of presets()
    // give patterns that look alike but do not compare equal, apart from the first.
    const auto preset = [](const char *title, std::initializer_list<Kind> kinds) {
        NamePattern pattern { {}, QStringLiteral("_") };
        for (const Kind kind : kinds)
            pattern.tokens.append(NameToken::make(kind));
        return NamePatternPreset { QString::fromUtf8(title), pattern };
    };
    return {
        NamePatternPreset { QStringLiteral("Fecha · Sesión · Número"), defaultPattern() },
        preset("Fecha · Número", { Kind::date, Kind::counter }),
        preset("Sesión · Número", { Kind::session, Kind::counter }),
        preset("Fecha · Hora · Número", { Kind::date, Kind::time, Kind::counter }),
        preset("Fecha · Nombre original", { Kind::date, Kind::original }),
        preset("Cámara · Fecha · Número", { Kind::camera, Kind::date, Kind::counter }),
        preset("Solo el nombre original", { Kind::original }),
    };
}

const QList<NamePattern::Separator> &NamePattern::separators()
{
    static const QList<Separator> table {
        { QStringLiteral("_"), QStringLiteral("_  Guion bajo") },
        { QStringLiteral("-"), QStringLiteral("-  Guion") },
        { QStringLiteral("."), QStringLiteral(".  Punto") },
        { QStringLiteral(" "), QStringLiteral("Espacio") },
        { QString(), QStringLiteral("Ninguno") },
    };
    return table;
}

std::optional<QUuid> nameTokenIdFromText(const QString &text)
{
    // 32 hexadecimal digits and four hyphens. The shape is checked by hand because
    // QUuid::fromString also takes the form in braces.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Indices from 0, after groups of 8, 4, 4 and 4 digits: 8, then 8+1+4 = 13, then 18, then
        // 23.
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (hyphenPlace ? c != QLatin1Char('-') : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

namespace {

constexpr QLatin1String kTokensKey("tokens");
constexpr QLatin1String kSeparatorKey("separator");
constexpr QLatin1String kIdKey("id");
constexpr QLatin1String kKindKey("kind");
constexpr QLatin1String kFormatKey("format");
constexpr QLatin1String kTextKey("text");

// Reads one block, or gives nothing if any of its fields is wrong.
std::optional<NameToken> tokenFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(kIdKey);
    const QJsonValue kind = object.value(kKindKey);
    const QJsonValue format = object.value(kFormatKey);
    const QJsonValue text = object.value(kTextKey);
    // A missing key reads as an undefined value, which is not a string, so this one test rejects
    // both absent fields and fields of another type.
    if (!id.isString() || !kind.isString() || !format.isString() || !text.isString())
        return std::nullopt;
    const std::optional<QUuid> uuid = nameTokenIdFromText(id.toString());
    const std::optional<NameToken::Kind> tokenKind = NameTokenKinds::fromRaw(kind.toString());
    if (!uuid || !tokenKind)
        return std::nullopt;
    return NameToken { *uuid, *tokenKind, format.toString(), text.toString() };
}

} // namespace

QJsonObject NamePattern::toJson() const
{
    QJsonArray blocks;
    for (const NameToken &token : tokens) {
        // QUuid writes lower case, hence the toUpper(). Reading takes either case and yields the
        // same id, so a stored pattern compares equal once read back.
        blocks.append(QJsonObject {
            { kIdKey, token.id.toString(QUuid::WithoutBraces).toUpper() },
            { kKindKey, NameTokenKinds::rawValue(token.kind) },
            { kFormatKey, token.format },
            { kTextKey, token.text },
        });
    }
    return QJsonObject { { kTokensKey, blocks }, { kSeparatorKey, separator } };
}

QString NamePattern::jsonString() const
{
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

std::optional<NamePattern> NamePattern::fromJson(const QJsonObject &object)
{
    const QJsonValue blocks = object.value(kTokensKey);
    const QJsonValue separator = object.value(kSeparatorKey);
    if (!blocks.isArray() || !separator.isString())
        return std::nullopt;
    // The separator is taken as it is, without checking it against the offered ones. An empty list
    // of blocks is accepted too and gives a pattern without tokens.
    NamePattern pattern { {}, separator.toString() };
    const QJsonArray array = blocks.toArray();
    for (const QJsonValue &value : array) {
        std::optional<NameToken> token = tokenFromJson(value);
        // One unreadable block rejects the whole pattern; dropping just that block would silently
        // change the names it makes.
        if (!token)
            return std::nullopt;
        pattern.tokens.append(std::move(*token));
    }
    return pattern;
}

std::optional<NamePattern> NamePattern::fromJSON(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON whose top level is an array is refused as well, since a pattern is stored as an
    // object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

namespace {

struct Placeholder
{
    const char *text;
    NameToken::Kind kind;
};

// Folder has no placeholder, and text blocks come from the literals between placeholders. Spelling
// and letter case must match exactly.
constexpr Placeholder kPlaceholders[] = {
    { "{fecha}", NameToken::Kind::date },
    { "{hora}", NameToken::Kind::time },
    { "{sesion}", NameToken::Kind::session },
    { "{num}", NameToken::Kind::counter },
    { "{camara}", NameToken::Kind::camera },
    { "{original}", NameToken::Kind::original },
};

// True for exactly one separator character; "__" or " - " is not one and is treated as a literal.
bool isLegacySeparator(const QString &literal)
{
    return literal == QLatin1String("_") || literal == QLatin1String("-")
        || literal == QLatin1String(".") || literal == QLatin1String(" ");
}

// The literal without the separator characters "_", "-", "." and " " at either end.
QString trimmedLiteral(const QString &literal)
{
    const auto isTrimmed = [](QChar c) {
        return c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')
            || c == QLatin1Char(' ');
    };
    qsizetype start = 0;
    qsizetype end = literal.size();
    // The `start < end` test stops a literal made only of such characters at its end: for "___"
    // start reaches 3 and the result is empty.
    while (start < end && isTrimmed(literal.at(start)))
        ++start;
    while (end > start && isTrimmed(literal.at(end - 1)))
        --end;
    return literal.mid(start, end - start);
}

} // namespace

// Scans the string from left to right, gathering literal characters in `pending` until a
// placeholder or the end. For example, "Boda_{fecha}-{num}" gives the text "Boda", a date and a
// counter, joined by "-".
NamePattern NamePattern::fromLegacy(const QString &legacy)
{
    QList<NameToken> blocks;
    QString pending;
    std::optional<QString> found;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        // A literal that is just one separator sets the pattern's separator, and the first one
        // found wins: "{fecha}-{num}_{original}" is joined by "-" throughout. A separator at the
        // edge of a longer literal, like the "_" in "Boda_", is trimmed off and does not count.
        if (isLegacySeparator(pending)) {
            if (!found)
                found = pending;
        } else {
            blocks.append(NameToken::make(NameToken::Kind::text, trimmedLiteral(pending)));
        }
        pending.clear();
    };
    const QStringView text(legacy);
    qsizetype at = 0;
    while (at < text.size()) {
        const QStringView rest = text.mid(at);
        const Placeholder *match = nullptr;
        // No placeholder is the start of another, so at most one matches and the order of the
        // table does not matter.
        for (const Placeholder &placeholder : kPlaceholders) {
            if (rest.startsWith(QLatin1String(placeholder.text)))
                match = &placeholder;
        }
        if (match) {
            // The literal before the placeholder has to be stored first, or the blocks would come
            // out in the wrong order.
            flush();
            blocks.append(NameToken::make(match->kind));
            at += qsizetype(qstrlen(match->text));
        } else {
            // Anything unrecognised is literal, an unknown name in braces included: "{foo}" ends
            // up as a text block reading "{foo}".
            pending.append(text.at(at));
            ++at;
        }
    }
    // The literal after the last placeholder has nothing behind it to trigger its storing.
    flush();
    // A literal such as "__" is not a single separator, yet trims to nothing, and so leaves an
    // empty text block to remove here.
    blocks.removeIf([](const NameToken &token) {
        return token.kind == NameToken::Kind::text && token.text.isEmpty();
    });
    // Reached for empty text or for separators alone. The default pattern is returned whole, so
    // "-" on its own gives a pattern joined by "_".
    if (blocks.isEmpty())
        return defaultPattern();
    return NamePattern { blocks, found.value_or(QStringLiteral("_")) };
}
