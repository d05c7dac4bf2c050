#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One person code: "7" standing for "Ana Pérez (CD Lugo)". The code is kept as typed or
// imported, without its marker; it matches after trimming spaces and tabs, in any letter case.
struct IPTCCodeEntry
{
    QUuid id;
    QString code;
    QString text;

    // {"id","code","text"}, all required.
    QJsonObject toJson() const;
    static std::optional<IPTCCodeEntry> fromJson(const QJsonObject &object);

    friend bool operator==(const IPTCCodeEntry &, const IPTCCodeEntry &) = default;
};

// A named list of person codes; only enabled lists take part in the code table.
struct IPTCCodeList
{
    QUuid id;
    QString name;
    bool enabled = true;
    QList<IPTCCodeEntry> entries;

    // {"id","name","enabled","entries"}, all required.
    QJsonObject toJson() const;
    static std::optional<IPTCCodeList> fromJson(const QJsonObject &object);

    friend bool operator==(const IPTCCodeList &, const IPTCCodeList &) = default;
};

// Lower-cased code to text.
using IPTCCodeTable = QHash<QString, QString>;

// The entries of a pasted or imported text, one per usable line, each with a new id. A line is
// cut once, at the first tab, ";", "=" or "," (in that priority) that gives a code and a text,
// else at its first space; "//" starts a comment line; a leading "#" and surrounding "\" are
// taken off the code. No quote handling: a quoted CSV field keeps its quotes.
QList<IPTCCodeEntry> parseCodeEntries(const QString &text);

// A text with its codes ("#7", "\7\") replaced from the table, and the names of the people whose
// codes were replaced, in text order. Codes are read code point by code point (letters, digits,
// marks and "_") and looked up lower-cased; unknown codes stay as typed.
struct ExpandedCodes
{
    QString text;
    QStringList names;
};
ExpandedCodes expandPersonCodes(const QString &text, const IPTCCodeTable &codes);

// The person's name in a code's text: parenthesised notes removed, double spaces made single,
// white space and punctuation trimmed from the ends.
QString codePersonName(const QString &text);

// The code table of the lists: enabled lists in order, entries in order, the first entry with a
// key winning; keys are codes trimmed of spaces and tabs, lower-cased and canonically composed,
// blank keys skipped.
IPTCCodeTable codeTable(const QList<IPTCCodeList> &lists);
