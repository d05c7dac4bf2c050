/*
 * Works out what typed text becomes, from the arguments alone and with no state kept between
 * calls. For a text field, typedText lets through the keys that take codes, expandTyped compares
 * the old and new text to recognise a typed trigger, and expandPersonCodes does the replacement.
 * For a list, commitsDraft tells when the entry is ready and committedDraft turns it into items,
 * while the remaining functions offer, add and remove single items.
 */
#include "iptc/IPTCTyping.h"

#include "iptc/IPTCEditor.h"
#include "marks/IPTCData.h"

#include <QTextBoundaryFinder>

namespace {

// The last grapheme cluster of a non-empty text.
QString lastCharacter(const QString &text)
{
    // Stepping back one grapheme boundary from the end keeps a cluster whole, such as "\r\n" or a
    // letter followed by a combining accent.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype end = finder.position();
    const qsizetype start = finder.toPreviousBoundary();
    return start < 0 ? text : text.mid(start, end - start);
}

// The whole cluster is compared, so "\r\n" needs an entry of its own beside "\n" and "\r".
bool isTrigger(const QString &character)
{
    static const QStringList triggers {
        QStringLiteral(" "),
        QStringLiteral(","),
        QStringLiteral("."),
        QStringLiteral(";"),
        QStringLiteral(":"),
        QStringLiteral(")"),
        QStringLiteral("!"),
        QStringLiteral("?"),
        QStringLiteral("\\"),
        // Line breaks, as text editors and pastes give them.
        QStringLiteral("\n"),
        QStringLiteral("\r"),
        QStringLiteral("\r\n"),
        QString(QChar(0x2028)),
        QString(QChar(0x2029)),
    };
    return triggers.contains(character);
}

bool isHorizontalSpace(QChar ch)
{
    // A tab is a control character, outside the space category, so it is named apart. U+2028 and
    // U+2029 have categories of their own and are not matched.
    return ch == QLatin1Char('\t') || ch.category() == QChar::Separator_Space;
}

} // namespace

namespace IPTCTyping {

qsizetype characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and gives -1 once past the end: "ab" yields 1, 2, -1 and so counts 2.
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

TypedText expandTyped(const QString &oldText, const QString &newText, const IPTCCodeTable &codes)
{
    const TypedText unchanged { newText, {}, false };
    // Counting clusters makes an emoji of several code units one character. From "#ab" to "#ab "
    // the counts are 3 and 4, so the checks go on; a paste that adds two stops here.
    if (characterCount(newText) != characterCount(oldText) + 1)
        return unchanged;
    if (!isTrigger(lastCharacter(newText)))
        return unchanged;
    if (!newText.contains(QLatin1Char('#')) && !newText.contains(QLatin1Char('\\')))
        return unchanged;
    if (codes.isEmpty())
        return unchanged;
    const ExpandedCodes expanded = expandPersonCodes(newText, codes);
    if (expanded.text == newText)
        return unchanged;
    return TypedText { expanded.text, expanded.names, false };
}

TypedText typedText(IPTCKey key, const QString &oldText, const QString &newText,
    const IPTCCodeTable &codes, bool addPersons)
{
    if (!IPTCKeys::expandsCodes(key))
        return TypedText { newText, {}, false };
    TypedText typed = expandTyped(oldText, newText, codes);
    // The flag needs names as well as the caller's wish, so it is never set with an empty list.
    typed.persons = addPersons && !typed.names.isEmpty();
    return typed;
}

QString trimmingHorizontalSpace(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool commitsDraft(const QString &draft)
{
    return draft.contains(QLatin1Char(',')) || draft.contains(QLatin1Char(';'));
}

std::optional<QStringList> committedDraft(
    const QStringList &items, const QString &draft, const IPTCCodeTable &codes)
{
    QStringList pieces;
    const QStringList cut = splitKeywordInput(draft, -1, true);
    for (const QString &piece : cut) {
        // Emptiness is tested after trimming and expansion, so a piece of spaces alone is dropped
        // too.
        const QString expanded = expandPersonCodes(trimmingHorizontalSpace(piece), codes).text;
        if (!expanded.isEmpty())
            pieces.append(expanded);
    }
    if (pieces.isEmpty())
        return std::nullopt;
    return uniquedIgnoringCase(items + pieces);
}

QStringList visibleSuggestions(
    const QString &draft, const QStringList &items, const QStringList &suggestions)
{
    const QString query = trimmingHorizontalSpace(draft).toLower();
    // The count is taken after trimming, so " a " is one character and offers nothing.
    if (characterCount(query) < 2)
        return {};
    QSet<QString> taken;
    for (const QString &item : items)
        taken.insert(item.toLower());
    QStringList shown;
    for (const QString &suggestion : suggestions) {
        const QString folded = suggestion.toLower();
        // With the draft "ma" and the item "Madrid", "MADRID" is skipped as taken and "Mar" is
        // offered.
        if (!folded.startsWith(query) || taken.contains(folded))
            continue;
        shown.append(suggestion);
        // Only accepted suggestions count towards the limit; skipped ones use up no place.
        if (shown.size() == maxVisibleSuggestions)
            break;
    }
    return shown;
}

QStringList pickingSuggestion(const QStringList &items, const QString &suggestion)
{
    return uniquedIgnoringCase(items + QStringList { suggestion });
}

QStringList removingItem(const QStringList &items, const QString &text)
{
    QStringList kept;
    for (const QString &item : items) {
        // The comparison is exact, unlike the one used when adding: removing "mar" leaves "Mar" in
        // the list.
        if (item != text)
            kept.append(item);
    }
    return kept;
}

} // namespace IPTCTyping
