/*
 * Turns typed search text into folded words or into a number. The number path trims and
 * lower-cases the text, strips units, normalises signs, then splits at a slash and hands each side
 * to one strict decimal reader. A text that reader refuses gives an empty optional.
 */
#include "model/SearchWords.h"

#include "model/TextFolding.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

QStringList searchWords(const QString &text)
{
    const QString folded = foldedForSearch(text);
    QStringList words;
    qsizetype start = -1;
    // The loop runs one step past the end to close a word that touches it; the size test comes
    // first so that at() stays in range. A start of -1 means no word is open, so runs of white
    // space add no empty words.
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool space = i == folded.size() || folded.at(i).isSpace();
        if (space && start >= 0) {
            words.append(folded.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

namespace {

// A decimal number in the C notation, whole: sign, digits with an optional fraction, exponent.
std::optional<double> readDecimal(const QString &text)
{
    // The pattern has to run before from_chars, which would stop without an error inside "12abc"
    // and would accept "inf" and "nan".
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    const char *begin = bytes.constData();
    // from_chars takes no leading plus sign.
    if (*begin == '+')
        ++begin;
    double value = 0;
    const std::from_chars_result read
        = std::from_chars(begin, bytes.constData() + bytes.size(), value);
    // A value beyond the range of a double (either way) is no number.
    if (read.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

std::optional<double> parseSearchNumber(const QString &text)
{
    QString value = trimmedOfSpacesAndTabs(text.toLower());
    if (value.isEmpty())
        return std::nullopt;
    // Order matters: "f/" goes before a slash can be taken for a fraction, and "iso" and "seg"
    // before "s", which would leave "io" and "eg" behind.
    static const QStringList units = {
        QStringLiteral("f/"),
        QStringLiteral("iso"),
        QStringLiteral("mm"),
        QStringLiteral("ev"),
        QStringLiteral("mb"),
        QStringLiteral("mp"),
        QStringLiteral("px"),
        QStringLiteral("seg"),
        QStringLiteral("s"),
        QStringLiteral("″"),
        QStringLiteral("\""),
    };
    for (const QString &unit : units)
        value.remove(unit);
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    value.remove(QLatin1Char(' '));
    value.replace(QChar(0x2212), QLatin1Char('-'));
    if (value.startsWith(QLatin1Char('+')))
        value.remove(0, 1);
    const qsizetype slash = value.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return readDecimal(value);
    // "1/250 s" arrives here as "1/250" and gives 0.004. A second slash stays in the right part,
    // where the pattern refuses it.
    const std::optional<double> numerator = readDecimal(value.left(slash));
    const std::optional<double> denominator = readDecimal(value.mid(slash + 1));
    if (!numerator || !denominator || *denominator == 0)
        return std::nullopt;
    // Two finite parts can still overflow, as in 1e300/1e-300.
    const double quotient = *numerator / *denominator;
    if (!std::isfinite(quotient))
        return std::nullopt;
    return quotient;
}
