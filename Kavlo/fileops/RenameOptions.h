#pragma once

#include "fileops/NameCase.h"
#include "naming/NamePattern.h"

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

class Preferences;

// A ready-made naming of the rename sheet's "Plantillas" list.
struct RenameTemplate
{
    QString id;
    QString title;
    QList<NameToken::Kind> kinds;
};

// A separator of the simple mode: the stored value and its segment's label.
struct RenameSeparator
{
    QString value;
    QString label;
};

// The rename sheet's stored options: one reader per setting, reading the store at every call
// (the stored value is the only copy), with its default and its fallback for a value of another
// kind; one writer per setting. Also the fixed tables of the sheet.
namespace RenameOptions {

inline const QString kPatternKey = QStringLiteral("rename.pattern");
inline const QString kModeKey = QStringLiteral("rename.mode");
inline const QString kSeparatorKey = QStringLiteral("rename.separator");
inline const QString kStartKey = QStringLiteral("rename.start");
inline const QString kDigitsKey = QStringLiteral("rename.digits");
inline const QString kCaseOnKey = QStringLiteral("rename.caseOn");
inline const QString kNameCaseKey = QStringLiteral("rename.nameCase");
inline const QString kExtCaseKey = QStringLiteral("rename.extCase");

// "rename.mode" is "custom"; every other value (and none) is the simple mode.
bool isCustom(const Preferences &store);
// "rename.separator"; "_".
QString separator(const Preferences &store);
// "rename.start"; 1.
qint64 start(const Preferences &store);
// "rename.digits"; 3.
qint64 digits(const Preferences &store);
// "rename.caseOn"; false.
bool caseOn(const Preferences &store);
// The raw values of "rename.nameCase" and "rename.extCase" as chosen ("keep" when absent or
// not a raw value), whether or not the case change is on.
NameCase chosenNameCase(const Preferences &store);
NameCase chosenExtCase(const Preferences &store);
// The cases that apply: the chosen ones while the case change is on, else `keep`.
NameCase nameCase(const Preferences &store);
NameCase extCase(const Preferences &store);
// "rename.pattern" decoded; nothing when absent or not a pattern.
std::optional<NamePattern> storedPattern(const Preferences &store);

void setCustom(Preferences &store, bool custom);
void setSeparator(Preferences &store, const QString &separator);
void setStart(Preferences &store, qint64 start);
void setDigits(Preferences &store, qint64 digits);
void setCaseOn(Preferences &store, bool on);
void setNameCase(Preferences &store, NameCase nameCase);
void setExtCase(Preferences &store, NameCase extCase);
void setPattern(Preferences &store, const NamePattern &pattern);

// The seven templates, "simple" first.
const QList<RenameTemplate> &templates();
// The five separators of the simple mode.
const QList<RenameSeparator> &separators();
// The kinds the custom mode's editor offers, in its order.
const QList<NameToken::Kind> &offeredKinds();
// The labels of a case picker's segments, in the order of the cases.
QString nameCaseLabel(NameCase nameCase);
QString extCaseLabel(NameCase extCase);

// The pattern of a template's kinds: a text block with `name`, date "yyyyMMdd", time "HHmmss",
// the other kinds bare; the stored separator, "_" instead of none for two blocks or more.
NamePattern templatePattern(
    const QList<NameToken::Kind> &kinds, const QString &name, const Preferences &store);
// The simple mode's pattern: the typed name trimmed of spaces and tabs (left out when that is
// empty), then the number, joined by the stored separator.
NamePattern simplePattern(const QString &typedName, const Preferences &store);
// The id of the template shown as chosen: "simple" in the simple mode, else the first other
// template whose kinds are the pattern's, else "custom".
QString selectedTemplateID(const NamePattern &pattern, const Preferences &store);
// A typed name trimmed of spaces and tabs at both ends.
QString trimmedName(const QString &typedName);

// The sheet's size for the visible frame of its screen: 80 narrower and 70 lower, held to
// 1120..1320 wide and 640..780 high (upper bound first); 1320 × 780 without a screen.
QSize initialSize(const std::optional<QSize> &visibleFrame);

} // namespace RenameOptions
