#include "search/ClientTokens.h"

#include "model/Photo.h"
#include "model/TextFolding.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <utility>

namespace {

// Two numbers of one to six digits joined by a hyphen or an en dash, standing alone.
const QRegularExpression &rangePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![A-Za-z0-9_])(\\d{1,6})\\s*[-\u2013]\\s*(\\d{1,6})(?![A-Za-z0-9_])"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// A run of ASCII letters, underscores and hyphens, digits, then letters, digits, "_" and "-".
const QRegularExpression &tokenPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[A-Za-z_\\-]*\\d+[A-Za-z0-9_\\-]*"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// A bound of a range read as a decimal integer; none when it holds a digit of another script.
std::optional<int> asciiNumber(QStringView digits)
{
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The name of a file without its folder and its last extension.
QString baseName(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.left(dot) : name;
}

class TokenList
{
public:
    void add(const QString &token)
    {
        const QString key = token.toLower();
        if (m_seen.contains(key))
            return;
        m_seen.insert(key);
        m_tokens.append(token);
    }
    QStringList take() { return std::move(m_tokens); }

private:
    QSet<QString> m_seen;
    QStringList m_tokens;
};

} // namespace

std::optional<int> lastNumber(const QString &name)
{
    // Characters as the user sees them: a digit that carries a combining mark or another
    // joined piece is no ASCII digit and ends the run, like any other character.
    std::optional<QTextBoundaryFinder> graphemes;
    if (!isAscii(name))
        graphemes.emplace(QTextBoundaryFinder::Grapheme, name);
    qsizetype runStart = -1;
    qsizetype lastStart = -1;
    qsizetype lastEnd = -1;
    for (qsizetype i = 0; i <= name.size();) {
        qsizetype next = -1;
        if (i < name.size())
            next = graphemes ? graphemes->toNextBoundary() : i + 1;
        const bool digit = next == i + 1 && name.at(i) >= u'0' && name.at(i) <= u'9';
        if (digit) {
            if (runStart < 0)
                runStart = i;
        } else if (runStart >= 0) {
            lastStart = runStart;
            lastEnd = i;
            runStart = -1;
        }
        if (next < 0)
            break;
        i = next;
    }
    if (lastStart < 0)
        return std::nullopt;
    int value = 0;
    for (qsizetype i = std::max(lastStart, lastEnd - 9); i < lastEnd; ++i)
        value = value * 10 + (name.at(i).unicode() - u'0');
    return value;
}

QStringList clientTokens(const QString &message)
{
    TokenList tokens;
    QString text = message;

    // Ranges first; the text of every expanded range is blanked before the pieces are read.
    QList<std::pair<qsizetype, qsizetype>> spans;
    QRegularExpressionMatchIterator ranges = rangePattern().globalMatch(message);
    while (ranges.hasNext()) {
        const QRegularExpressionMatch match = ranges.next();
        const std::optional<int> low = asciiNumber(match.capturedView(1));
        const std::optional<int> high = asciiNumber(match.capturedView(2));
        if (!low || !high || *low >= *high || *high - *low > 300)
            continue;
        for (int number = *low; number <= *high; ++number)
            tokens.add(QString::number(number));
        spans.append({ match.capturedStart(), match.capturedLength() });
    }
    for (qsizetype i = spans.size() - 1; i >= 0; --i)
        text.replace(spans.at(i).first, spans.at(i).second, QStringLiteral(" "));

    QRegularExpressionMatchIterator pieces = tokenPattern().globalMatch(text);
    while (pieces.hasNext()) {
        QStringView piece = pieces.next().capturedView();
        while (!piece.isEmpty() && (piece.front() == u'-' || piece.front() == u'_'))
            piece = piece.sliced(1);
        while (!piece.isEmpty() && (piece.back() == u'-' || piece.back() == u'_'))
            piece.chop(1);
        if (!piece.isEmpty())
            tokens.add(piece.toString());
    }
    return tokens.take();
}

QList<ClientMatch> matchClientTokens(
    const QStringList &tokens, const QList<std::shared_ptr<Photo>> &photos)
{
    QList<ClientMatch> matches;
    if (tokens.isEmpty())
        return matches;
    QHash<QString, QList<std::shared_ptr<Photo>>> byName;
    QHash<int, QList<std::shared_ptr<Photo>>> byNumber;
    for (const std::shared_ptr<Photo> &photo : photos) {
        const QString name = baseName(photo->url());
        byName[name.toLower()].append(photo);
        if (const std::optional<int> number = lastNumber(name))
            byNumber[*number].append(photo);
    }
    matches.reserve(tokens.size());
    for (const QString &token : tokens) {
        ClientMatch match;
        match.id = QUuid::createUuid();
        match.token = token;
        const auto named = byName.constFind(token.toLower());
        if (named != byName.cend()) {
            match.photos = *named;
        } else if (const std::optional<int> number = lastNumber(token)) {
            const auto numbered = byNumber.constFind(*number);
            if (numbered != byNumber.cend())
                match.photos = *numbered;
        }
        matches.append(match);
    }
    return matches;
}
