/*
 * Resolves block ids to list positions and changes the pattern's token list at those positions.
 * Lookups go through indexOf, which yields the first match or -1; an id it does not find ends the
 * edit with the pattern untouched. Both drop functions read the dragged id through droppedId and
 * report only whether the drop carried one, not whether blocks moved. Nothing is kept between
 * calls: the caller's pattern is the whole state.
 */
#include "naming/NamePatternEdit.h"

#include <algorithm>

namespace {

qsizetype indexOf(const NamePattern &pattern, const QUuid &id)
{
    for (qsizetype i = 0; i < pattern.tokens.size(); ++i) {
        if (pattern.tokens.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace

QUuid NamePatternEdit::add(NamePattern &pattern, NameToken::Kind kind)
{
    pattern.tokens.append(NameToken::make(kind));
    return pattern.tokens.last().id;
}

void NamePatternEdit::remove(NamePattern &pattern, const QUuid &id)
{
    pattern.tokens.removeIf([&id](const NameToken &token) { return token.id == id; });
}

void NamePatternEdit::move(NamePattern &pattern, const QUuid &id, qint64 offset)
{
    const qsizetype from = indexOf(pattern, id);
    if (from < 0)
        return;
    // Compared in 64 bits: an offset near the integer limits must not wrap into the list.
    const qint64 to
        = qint64(from) + std::clamp<qint64>(offset, -pattern.tokens.size(), pattern.tokens.size());
    // Clamping to the block count loses nothing, as a step of that size leaves the list from any
    // position. With 3 blocks and from = 1, a huge offset becomes 3, to is 4, and nothing is
    // swapped.
    if (to < 0 || to >= pattern.tokens.size())
        return;
    pattern.tokens.swapItemsAt(from, qsizetype(to));
}

std::optional<QUuid> NamePatternEdit::droppedId(const QStringList &texts)
{
    if (texts.isEmpty())
        return std::nullopt;
    return nameTokenIdFromText(texts.first());
}

bool NamePatternEdit::dropOnBlock(
    NamePattern &pattern, const QStringList &texts, const QUuid &target)
{
    const std::optional<QUuid> dragged = droppedId(texts);
    if (!dragged)
        return false;
    if (*dragged == target)
        return true;
    const qsizetype from = indexOf(pattern, *dragged);
    const qsizetype to = indexOf(pattern, target);
    if (from < 0 || to < 0)
        return true;
    // Both indexes were taken before the removal. In A B C, dropping A on C gives from 0 and to 2,
    // hence B C A; dropping C on A gives C A B. Since to is at most the shortened list's size, the
    // insertion stays in range.
    const NameToken token = pattern.tokens.takeAt(from);
    pattern.tokens.insert(to, token);
    return true;
}

bool NamePatternEdit::dropAtEnd(NamePattern &pattern, const QStringList &texts)
{
    const std::optional<QUuid> dragged = droppedId(texts);
    if (!dragged)
        return false;
    const qsizetype from = indexOf(pattern, *dragged);
    if (from >= 0)
        pattern.tokens.append(pattern.tokens.takeAt(from));
    return true;
}

void NamePatternEdit::clear(NamePattern &pattern)
{
    pattern.tokens.clear();
}

void NamePatternEdit::applyPreset(NamePattern &pattern, const NamePatternPreset &preset)
{
    pattern = preset.pattern;
}

QList<NamePatternPreset> NamePatternEdit::presetsFor(const QList<NameToken::Kind> &kinds)
{
    QList<NamePatternPreset> offered = NamePattern::presets();
    // One block of a kind outside `kinds` rules the template out; a template without blocks would
    // pass for any list.
    offered.removeIf([&kinds](const NamePatternPreset &preset) {
        return std::any_of(preset.pattern.tokens.cbegin(), preset.pattern.tokens.cend(),
            [&kinds](const NameToken &token) { return !kinds.contains(token.kind); });
    });
    return offered;
}

NameToken NamePatternEdit::token(const NamePattern &pattern, const QUuid &id)
{
    const qsizetype index = indexOf(pattern, id);
    if (index < 0)
        return NameToken { QUuid::createUuid(), NameToken::Kind::text, QString(), QString() };
    return pattern.tokens.at(index);
}

void NamePatternEdit::setToken(NamePattern &pattern, const NameToken &token)
{
    // Only the first block with the id is replaced, whereas remove takes out all that share it.
    const qsizetype index = indexOf(pattern, token.id);
    if (index >= 0)
        pattern.tokens[index] = token;
}

bool NamePatternEdit::isPresent(const NamePattern &pattern, NameToken::Kind kind)
{
    // Text is exempt, so several text blocks can be added.
    return kind != NameToken::Kind::text && pattern.contains(kind);
}

bool NamePatternEdit::showsWarning(const NamePattern &pattern)
{
    return !pattern.tokens.isEmpty() && !pattern.hasUniqueToken();
}

bool NamePatternEdit::showsCounterControls(const NamePattern &pattern)
{
    return pattern.contains(NameToken::Kind::counter);
}

QString NamePatternEdit::separatorGlyph(const QString &separator)
{
    return separator == QLatin1String(" ") ? QStringLiteral("␣") : separator;
}
