#include "geo/TypedCoordinate.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

namespace {

// Calls `visit` with each grapheme of `text`.
template<typename Visit> void forEachGrapheme(QStringView text, Visit visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        visit(start, text.mid(start, end - start));
        start = end;
    }
}

bool isOneOf(QStringView grapheme, QStringView separators)
{
    // One code point, so a combining mark after a blank keeps it from separating; U+037E is
    // canonically ";".
    const QString normal = grapheme.toString().normalized(QString::NormalizationForm_C);
    return normal.size() == 1 && separators.contains(normal.front());
}

QList<QStringView> splitAt(QStringView text, QStringView separators)
{
    QList<QStringView> pieces;
    qsizetype pieceStart = 0;
    forEachGrapheme(text, [&](qsizetype start, QStringView grapheme) {
        if (!isOneOf(grapheme, separators))
            return;
        if (start > pieceStart)
            pieces.append(text.mid(pieceStart, start - pieceStart));
        pieceStart = start + grapheme.size();
    });
    if (text.size() > pieceStart)
        pieces.append(text.mid(pieceStart));
    return pieces;
}

// A whole text as a decimal number with a point: sign, ASCII digits, point and fraction,
// exponent. No blank, no hexadecimal, no infinity or NaN written out. A number beyond the range
// of a double still is one, as strtod reads it: the infinity or the zero it rounds to.
std::optional<double> readNumber(QStringView text)
{
    static const QRegularExpression decimal(
        QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"));
    if (!decimal.match(text.toString()).hasMatch())
        return std::nullopt;
    // Out of range the conversion says it failed, but its value is that infinity or zero.
    return text.toString().toDouble();
}

void takeNumber(QString &pending, QList<double> &pieces)
{
    if (const auto number = readNumber(QString(pending).replace(u',', u'.')))
        pieces.append(*number);
    pending.clear();
}

std::optional<GeoCoordinate> inRange(const QList<double> &values)
{
    if (values.size() != 2)
        return std::nullopt;
    if (!(std::fabs(values[0]) <= 90.0) || !(std::fabs(values[1]) <= 180.0))
        return std::nullopt;
    return GeoCoordinate { values[0], values[1] };
}

std::optional<GeoCoordinate> readDecimal(QStringView text)
{
    QList<double> candidates;
    QList<QStringView> first = splitAtSpaceSemicolonTab(text);
    if (first.size() == 2) {
        // "40.4168, -3.7038": a comma beside the blank separates the two numbers; it is no
        // decimal comma.
        if (first[0].endsWith(u','))
            first[0].chop(1);
        else if (first[1].startsWith(u','))
            first[1] = first[1].mid(1);
        for (QStringView piece : first) {
            if (const auto number = readNumber(piece.toString().replace(u',', u'.')))
                candidates.append(*number);
        }
    } else {
        for (QStringView piece : splitAtCommaSpaceSemicolon(text)) {
            if (const auto number = readNumber(piece))
                candidates.append(*number);
        }
    }
    return inRange(candidates);
}

std::optional<GeoCoordinate> readSexagesimal(QStringView text)
{
    QString token;
    QList<double> numbers;
    QList<double> values;
    double sign = 1.0;
    forEachGrapheme(text, [&](qsizetype, QStringView typed) {
        // Compared as canonical equivalents: U+037E is a semicolon.
        const QString grapheme = typed.toString().normalized(QString::NormalizationForm_C);
        const QChar c = grapheme.front();
        if (c.isNumber() || c == u'.') {
            token.append(grapheme);
        } else if (c == u'-' && grapheme.size() == 1 && token.isEmpty()) {
            token.append(c);
        } else if (c == u',' && grapheme.size() == 1 && !token.isEmpty() && numbers.size() < 2
            && !token.contains(u'.')) {
            token.append(c);
        } else if (grapheme.size() == 1 && QStringView(u"NSEWO").contains(c)) {
            sign = (c == u'S' || c == u'W' || c == u'O') ? -1.0 : 1.0;
            if (!token.isEmpty() || !numbers.isEmpty())
                completeCoordinate(token, numbers, values, sign);
        } else {
            takeNumber(token, numbers);
            if (c == u';' || (c == u',' && !numbers.isEmpty()))
                completeCoordinate(token, numbers, values, sign);
        }
    });
    completeCoordinate(token, numbers, values, sign);
    return inRange(values);
}

} // namespace

QList<QStringView> splitAtSpaceSemicolonTab(QStringView text)
{
    return splitAt(text, u" ;\t");
}

QList<QStringView> splitAtCommaSpaceSemicolon(QStringView text)
{
    return splitAt(text, u", ;");
}

void completeCoordinate(
    QString &pending, QList<double> &pieces, QList<double> &finished, double &sign)
{
    takeNumber(pending, pieces);
    if (pieces.isEmpty())
        return;
    const double degrees = pieces[0];
    double magnitude = std::fabs(degrees);
    if (pieces.size() >= 2)
        magnitude += pieces[1] / 60.0;
    if (pieces.size() >= 3)
        magnitude += pieces[2] / 3600.0;
    const double value = degrees < 0 ? -magnitude : magnitude;
    finished.append(value * sign);
    pieces.clear();
    sign = 1.0;
}

std::optional<GeoCoordinate> parseTypedCoordinate(QStringView text)
{
    QString normal = text.toString().toUpper();
    normal.replace(QChar(0x00BA), QChar(0x00B0));
    normal.replace(QChar(0x2019), u'\'');
    normal.replace(QChar(0x2032), u'\'');
    normal.replace(QChar(0x2033), u'"');
    normal.replace(QStringLiteral("''"), QStringLiteral("\""));

    static const QRegularExpression sexagesimalMarks(QStringLiteral("[°NSEWO]"));
    if (normal.contains(sexagesimalMarks))
        return readSexagesimal(normal);
    return readDecimal(normal);
}
