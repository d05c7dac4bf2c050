/*
 * Parses person codes from plain text, stores them as JSON, and replaces them in captions with the
 * text they stand for. Parsing cuts the text into lines, each line into code and text, and takes
 * the markers off the code. codeTable then flattens the enabled lists into one hash, which
 * expandPersonCodes searches as it walks a text once from left to right. Both sides build their
 * keys with codeKey, so a change there affects storing and finding alike.
 */
#include "iptc/IPTCCodeList.h"

#include "iptc/IPTCJson.h"
#include "marks/IPTCData.h"

#include <QJsonArray>

namespace {

// Besides CR and LF this takes vertical tab, form feed, next line, and the Unicode line and
// paragraph separators. Each is a single UTF-16 unit, so testing one QChar is enough.
bool isLineBreak(QChar ch)
{
    switch (ch.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The text cut at every line break (a CR LF pair is one), without empty lines.
QStringList lines(const QString &text)
{
    QStringList result;
    qsizetype start = 0;
    // The index runs one past the last character so that the end of the text closes the last line;
    // otherwise a text with no final line break would lose it.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        if (i > start)
            result.append(text.mid(start, i - start));
        if (i + 1 < text.size() && text.at(i) == QLatin1Char('\r')
            && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return result;
}

// The line cut once at `separator`: separators at its start are passed over, the first piece
// runs to the next separator, the rest is everything after that one. Nothing when there is no
// piece or no rest.
std::optional<std::pair<QString, QString>> cutOnce(const QString &line, QChar separator)
{
    qsizetype start = 0;
    while (start < line.size() && line.at(start) == separator)
        ++start;
    const qsizetype cut = line.indexOf(separator, start);
    // ";;7;Ana;x" cut at ";" gives "7" and "Ana;x", while "7;" has no rest and gives nothing.
    if (start == line.size() || cut < 0 || cut + 1 >= line.size())
        return std::nullopt;
    return std::pair { line.mid(start, cut - start), line.mid(cut + 1) };
}

std::optional<std::pair<QString, QString>> codeAndText(const QString &line)
{
    // The order decides what may stay inside the text: "7;Pérez, Ana" is cut at ";" and keeps its
    // comma. A separator that leaves a side blank is passed over, so "7 Ana Pérez;" ends at the
    // space cut below with "7" and "Ana Pérez;".
    for (const QChar separator : { QChar(u'\t'), QChar(u';'), QChar(u'='), QChar(u',') }) {
        if (!line.contains(separator))
            continue;
        const auto parts = cutOnce(line, separator);
        if (!parts)
            continue;
        const QString code = trimmingSpaces(parts->first);
        const QString text = trimmingSpaces(parts->second);
        if (!code.isEmpty() && !text.isEmpty())
            return std::pair { code, text };
    }
    return cutOnce(line, QChar(u' '));
}

QString cleanedCode(QString code)
{
    // The "#" goes first, so that "#\7\" still loses its backslashes and gives "7".
    if (code.startsWith(QLatin1Char('#')))
        code.remove(0, 1);
    // A lone backslash both starts and ends with one. The length test leaves it, and a bare pair,
    // as they are.
    if (code.size() > 2 && code.startsWith(QLatin1Char('\\')) && code.endsWith(QLatin1Char('\\')))
        code = code.mid(1, code.size() - 2);
    return code;
}

// Codes match in any letter case and in any canonically equivalent form.
QString codeKey(const QString &code)
{
    // An "é" typed as one character and an "e" followed by a combining accent give the same key.
    return code.toLower().normalized(QString::NormalizationForm_C);
}

bool isCodeCharacter(char32_t ch)
{
    // Marks count because a decomposed accent is a character of its own; without them a code would
    // end after the base letter.
    return ch == U'_' || QChar::isLetterOrNumber(ch) || QChar::isMark(ch);
}

bool isNameEdge(char32_t ch)
{
    return QChar::isSpace(ch) || QChar::isPunct(ch);
}

// The code point at `i` and its length in UTF-16 units (a lone surrogate counts as itself).
std::pair<char32_t, qsizetype> codePointAt(const QString &text, qsizetype i)
{
    // Letters outside the basic plane take two units, and neither unit alone would test as a
    // letter. The index must be below the text's size.
    const QChar ch = text.at(i);
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return { QChar::surrogateToUcs4(ch, text.at(i + 1)), 2 };
    return { ch.unicode(), 1 };
}

// The code point that ends before `i` and its length.
std::pair<char32_t, qsizetype> codePointBefore(const QString &text, qsizetype i)
{
    // The index must be at least 1, since the unit before it is read.
    const QChar ch = text.at(i - 1);
    if (ch.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate())
        return { QChar::surrogateToUcs4(text.at(i - 2), ch), 2 };
    return { ch.unicode(), 1 };
}

} // namespace

QJsonObject IPTCCodeEntry::toJson() const
{
    return QJsonObject { { QStringLiteral("id"), IPTCJson::uuidText(id) },
        { QStringLiteral("code"), code }, { QStringLiteral("text"), text } };
}

std::optional<IPTCCodeEntry> IPTCCodeEntry::fromJson(const QJsonObject &object)
{
    const std::optional<QUuid> id = IPTCJson::uuid(object.value(QLatin1String("id")));
    const QJsonValue code = object.value(QLatin1String("code"));
    const QJsonValue text = object.value(QLatin1String("text"));
    // A missing key reads as an undefined value, which is not a string, so this one test covers
    // both absent and wrongly typed fields.
    if (!id || !code.isString() || !text.isString())
        return std::nullopt;
    return IPTCCodeEntry { *id, code.toString(), text.toString() };
}

QJsonObject IPTCCodeList::toJson() const
{
    QJsonArray array;
    for (const IPTCCodeEntry &entry : entries)
        array.append(entry.toJson());
    return QJsonObject { { QStringLiteral("id"), IPTCJson::uuidText(id) },
        { QStringLiteral("name"), name }, { QStringLiteral("enabled"), enabled },
        { QStringLiteral("entries"), array } };
}

std::optional<IPTCCodeList> IPTCCodeList::fromJson(const QJsonObject &object)
{
    const std::optional<QUuid> id = IPTCJson::uuid(object.value(QLatin1String("id")));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue enabled = object.value(QLatin1String("enabled"));
    const QJsonValue entries = object.value(QLatin1String("entries"));
    if (!id || !name.isString() || !enabled.isBool() || !entries.isArray())
        return std::nullopt;
    IPTCCodeList list { *id, name.toString(), enabled.toBool(), {} };
    const QJsonArray array = entries.toArray();
    for (const QJsonValue &value : array) {
        const std::optional<IPTCCodeEntry> entry
            = value.isObject() ? IPTCCodeEntry::fromJson(value.toObject()) : std::nullopt;
        // One bad entry refuses the whole list, so a list is never loaded with some of its entries
        // silently left out.
        if (!entry)
            return std::nullopt;
        list.entries.append(*entry);
    }
    return list;
}

QList<IPTCCodeEntry> parseCodeEntries(const QString &text)
{
    QList<IPTCCodeEntry> entries;
    const QStringList all = lines(text);
    for (const QString &raw : all) {
        const QString line = trimmingSpaces(raw);
        // Tested after trimming, so an indented "//" line is skipped too.
        if (line.isEmpty() || line.startsWith(QLatin1String("//")))
            continue;
        const auto parts = codeAndText(line);
        if (!parts)
            continue;
        // Cleaning can leave the code empty, as with "#;Ana". The entry is still returned, and
        // codeTable later leaves it out.
        entries.append(
            IPTCCodeEntry { QUuid::createUuid(), cleanedCode(parts->first), parts->second });
    }
    return entries;
}

ExpandedCodes expandPersonCodes(const QString &text, const IPTCCodeTable &codes)
{
    if (codes.isEmpty() || (!text.contains(QLatin1Char('#')) && !text.contains(QLatin1Char('\\'))))
        return { text, {} };

    ExpandedCodes result;
    result.text.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('#') && ch != QLatin1Char('\\')) {
            result.text.append(ch);
            ++i;
            continue;
        }
        // The run of code characters after the marker, code point by code point.
        qsizetype runEnd = i + 1;
        // The whole run is the code: "#70" is looked up as "70" and never as "7" followed by a
        // zero.
        while (runEnd < text.size()) {
            const auto [point, length] = codePointAt(text, runEnd);
            if (!isCodeCharacter(point))
                break;
            runEnd += length;
        }
        const QString run = text.mid(i + 1, runEnd - i - 1);
        bool valid = !run.isEmpty();
        qsizetype next = runEnd;
        // The backslash form counts only with its closing backslash, which is then consumed with
        // the code. After "#" the character that ended the run stays in the text.
        if (ch == QLatin1Char('\\')) {
            valid = valid && runEnd < text.size() && text.at(runEnd) == QLatin1Char('\\');
            next = runEnd + 1;
        }
        const auto found = valid ? codes.constFind(codeKey(run)) : codes.cend();
        if (found != codes.cend()) {
            // The replacement is not scanned again, so a marker inside it is left alone and codes
            // cannot expand in circles. With "7" as "Ana Pérez (CD Lugo)", "Gol de #7." becomes
            // "Gol de Ana Pérez (CD Lugo)." and the name added is "Ana Pérez".
            result.text.append(*found);
            result.names.append(codePersonName(*found));
            i = next;
        } else {
            // Only the marker is copied and the scan resumes right after it, so a closing
            // backslash can still open the next code. In "\x\7\" with "x" unknown, "\x" stays and
            // "\7\" is replaced.
            result.text.append(ch);
            ++i;
        }
    }
    return result;
}

QString codePersonName(const QString &text)
{
    QString name = text;
    for (;;) {
        const qsizetype open = name.indexOf(QLatin1Char('('));
        const qsizetype close = open < 0 ? -1 : name.indexOf(QLatin1Char(')'), open + 1);
        // An opening parenthesis that is never closed stays in the name. Each pass that goes on
        // removes at least two characters, so the loop ends.
        if (close < 0)
            break;
        name.remove(open, close - open + 1);
    }
    // Taking out a note in the middle leaves the spaces from both its sides: "Ana (CD) Pérez"
    // becomes "Ana  Pérez" and here "Ana Pérez".
    name.replace(QLatin1String("  "), QLatin1String(" "));

    // The ends are trimmed last because removing a closing note leaves a space behind. When
    // nothing but spaces and punctuation is left, start reaches the end and the result is empty.
    qsizetype start = 0;
    while (start < name.size()) {
        const auto [point, length] = codePointAt(name, start);
        if (!isNameEdge(point))
            break;
        start += length;
    }
    qsizetype end = name.size();
    while (end > start) {
        const auto [point, length] = codePointBefore(name, end);
        if (!isNameEdge(point))
            break;
        end -= length;
    }
    return name.mid(start, end - start);
}

IPTCCodeTable codeTable(const QList<IPTCCodeList> &lists)
{
    IPTCCodeTable table;
    for (const IPTCCodeList &list : lists) {
        if (!list.enabled)
            continue;
        for (const IPTCCodeEntry &entry : list.entries) {
            const QString key = codeKey(trimmingSpaces(entry.code));
            // QHash::insert overwrites an existing key, so the contains test is what makes the
            // first entry win.
            if (!key.isEmpty() && !table.contains(key))
                table.insert(key, entry.text);
        }
    }
    return table;
}
