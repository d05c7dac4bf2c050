#pragma once

#include "naming/NameDateFormatter.h"
#include "navigation/CleanFileName.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

// The file-naming model shared by card import, batch renaming, export and upload: a name is a
// pattern of blocks joined by a separator, expanded with the facts of one file. Values only;
// rendering may run on any number of threads at once.

// The facts of one file that a pattern is expanded with; the caller fills it.
struct NameValues
{
    // Formatted in local time by the date and time blocks; an invalid date gives no part.
    QDateTime date;
    // The counter value of this file, and the counter's width (used clamped to 1..8).
    qint64 seq = 0;
    qint64 digits = 0;
    // The camera model; absent and empty give the same name.
    std::optional<QString> camera;
    // The file's own name without its extension.
    QString original;
    QString session;
    // The name of the folder the file comes from; empty where there is none (a card).
    QString folder;

    bool operator==(const NameValues &) const = default;
};

// One block of a pattern.
struct NameToken
{
    // In raw-value order; see NameTokenKinds for the raw texts and fixed tables.
    enum class Kind {
        date,
        time,
        session,
        counter,
        camera,
        original,
        text,
        folder,
    };

    // Identifies the block in the editor; new for every block made.
    QUuid id;
    Kind kind = Kind::text;
    // A date or time block's UTS #35 pattern; empty means the kind's fallback ("yyyyMMdd",
    // "HHmmss"). Empty for the other kinds.
    QString format;
    // A text block's literal; empty for every other kind.
    QString text;

    // A new block with a fresh id, the kind's default format and the given literal.
    static NameToken make(Kind kind, const QString &text = QString());

    // This block's part of a name, before the final clean-up. `separator` is the pattern's; only
    // the session block uses it.
    QString render(const NameValues &values, const QString &separator) const;

    bool operator==(const NameToken &) const = default;
};

size_t qHash(const NameToken &token, size_t seed = 0);

// A block id as stored and dragged: exactly 36 characters, hexadecimal groups of 8, 4, 4, 4 and
// 12 digits joined by hyphens, in either letter case. Braces and the other spellings QUuid would
// accept give nothing.
std::optional<QUuid> nameTokenIdFromText(const QString &text);

namespace NameTokenKinds {

QString rawValue(NameToken::Kind kind);
// Exactly one of the eight raw texts (letter case counts); nothing for any other text.
std::optional<NameToken::Kind> fromRaw(const QString &rawValue);
// Every kind, in raw-value order.
const QList<NameToken::Kind> &allCases();

// A format a date or time block offers, with the label the editor shows for it (the format
// applied to 6 October 2026, 14:30:05).
struct FormatChoice
{
    QString format;
    QString label;

    bool operator==(const FormatChoice &) const = default;
};

// The kind's format choices; empty for kinds other than date and time.
QList<FormatChoice> formats(NameToken::Kind kind);
// The first of the kind's formats, or empty text.
QString defaultFormat(NameToken::Kind kind);
// The colour of the kind's blocks in the editor (sRGB, opaque).
QColor color(NameToken::Kind kind);
// The kind's name shown to the user ("Fecha", "Hora"...).
QString label(NameToken::Kind kind);
// The kind's symbol name ("calendar", "clock"...), drawn through views/common/Symbol.
QString icon(NameToken::Kind kind);

} // namespace NameTokenKinds

struct NamePatternPreset;

// A file-name pattern: blocks in order and the separator put between their non-empty parts.
struct NamePattern
{
    QList<NameToken> tokens;
    QString separator;

    // The file name without extension: every block rendered, empty parts dropped, the rest
    // joined by the separator and passed through cleanFileName (cut to its length, or whole
    // with LongName::kept). May be empty.
    QString render(const NameValues &values, LongName longName = LongName::cut) const;

    // Whether a counter or original block is present (names then differ file by file).
    bool hasUniqueToken() const;
    bool contains(NameToken::Kind kind) const;

    // The stored form: {"tokens":[{"id","kind","format","text"}...],"separator"}, ids in upper
    // case. jsonString is its compact UTF-8 text.
    QJsonObject toJson() const;
    QString jsonString() const;
    // Strict reading: every key with its type, a known kind and a UUID in each block, or
    // nothing. Keys not listed are ignored.
    static std::optional<NamePattern> fromJson(const QJsonObject &object);
    // The same from the stored text; empty text gives nothing.
    static std::optional<NamePattern> fromJSON(const QString &text);

    // The pattern of an older placeholder string such as "{fecha}_{sesion}_{num}".
    static NamePattern fromLegacy(const QString &legacy);

    // Date "yyyyMMdd", session, counter, separator "_"; made once, its ids kept for the life of
    // the process.
    static const NamePattern &defaultPattern();
    static const NamePattern &standard() { return defaultPattern(); }

    // The seven ready-made patterns, built anew on each call: the first is defaultPattern
    // itself, the others get fresh block ids.
    static QList<NamePatternPreset> presets();

    struct Separator
    {
        QString value;
        QString label;
    };
    // The five separators the editor offers, in order.
    static const QList<Separator> &separators();

    bool operator==(const NamePattern &) const = default;
};

// One pattern rendered for many files in a row (an import plan of thousands): the same names as
// NamePattern::render, with the date formatters looked up once, the local time of each date
// worked out once per block from the offsets its zone keeps (NameLocalClock), a day-only date
// block's text kept while the day stays the same, and the session, camera and folder parts kept
// while their value stays the same from one file to the next. Holds a copy of the pattern; one
// thread at a time.
class NamePatternRenderer final
{
public:
    explicit NamePatternRenderer(const NamePattern &pattern, LongName longName = LongName::cut);

    QString render(const NameValues &values);
    // The same name written into `name`, whose storage is kept for the next one: a plan renders
    // thousands of names that it only copies from.
    void render(const NameValues &values, QString &name);

private:
    struct Part
    {
        NameToken token;
        // The date or time block's formatter and its local clock; null for the other kinds.
        const NameDateFormatter *formatter = nullptr;
        std::optional<NameLocalClock> clock;
        // A date block whose text depends on the local day alone keeps the day last rendered.
        bool dayOnly = false;
        qint64 keptDay = 0;
        // The value last rendered and its part, for the session, camera and folder blocks (and
        // the day's text of a day-only date block).
        bool kept = false;
        QString keptValue;
        QString keptPart;
    };

    QString partOf(Part &part, const NameValues &values) const;

    std::vector<Part> m_parts;
    QString m_separator;
    LongName m_longName;
};

// A ready-made pattern of the editor's menu.
struct NamePatternPreset
{
    QString title;
    NamePattern pattern;
};
