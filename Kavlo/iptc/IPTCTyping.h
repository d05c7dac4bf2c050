#pragma once

#include "iptc/IPTCCodeList.h"
#include "marks/IPTCKey.h"

#include <QString>
#include <QStringList>

#include <optional>

// The typing rules of the IPTC form's rows, kept apart from the widgets so that rows, tests and
// the probe share them. Plain functions on values; the caller passes the library's code table.

// What a keystroke leaves in a text field: the text to store, the names of the people whose
// codes it replaced, and whether those names go on to the persons list.
struct TypedText
{
    QString text;
    QStringList names;
    bool persons = false;

    friend bool operator==(const TypedText &, const TypedText &) = default;
};

namespace IPTCTyping {

// The number of characters as the user sees them (grapheme clusters).
qsizetype characterCount(const QString &text);

// The text of a field after the user changed `oldText` into `newText`. Codes are replaced only
// when the change added exactly one character, that character ends the text and is one of the
// ten triggers (space , . ; : ) ! ? line break \), the text holds a "#" or "\", the table is
// not empty and the replacement changes something; every code of the text is replaced then.
// Pastes of several characters and deletions never replace anything.
TypedText expandTyped(const QString &oldText, const QString &newText, const IPTCCodeTable &codes);

// The same for a field of `key`: a field that takes no codes keeps `newText` as typed. With
// `addPersons` the names found go on to the persons list.
TypedText typedText(IPTCKey key, const QString &oldText, const QString &newText,
    const IPTCCodeTable &codes, bool addPersons);

// The text without tabs and Unicode space characters at either end; line breaks stay.
QString trimmingHorizontalSpace(const QString &text);

// Whether a change of a list's entry text commits it: it holds a "," or a ";".
bool commitsDraft(const QString &draft);

// The list after committing the entry text: cut at every "," and ";", each piece trimmed of
// horizontal space with its codes replaced (names unused), empty pieces dropped, appended to
// `items` without case-insensitive repeats. Nothing when no piece is left (the list is not
// written); the entry is emptied in every case.
std::optional<QStringList> committedDraft(
    const QStringList &items, const QString &draft, const IPTCCodeTable &codes);

// The suggestions offered under the entry: the query is the entry trimmed of horizontal space
// and lower-cased; with at least two characters, the suggestions (in their order) that begin
// with it in any case and are no item yet in any case, at most six.
QStringList visibleSuggestions(
    const QString &draft, const QStringList &items, const QStringList &suggestions);
inline constexpr int maxVisibleSuggestions = 6;

// The list with a picked suggestion appended as it is (no codes replaced), unless an item
// already equals it in any case.
QStringList pickingSuggestion(const QStringList &items, const QString &suggestion);

// The list without every item exactly equal to `text`.
QStringList removingItem(const QStringList &items, const QString &text);

} // namespace IPTCTyping
