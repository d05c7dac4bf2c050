// The advanced search in words over a loaded folder.
//
//   searchsummary DIR [--tree] [--scope folder|tree|disk|other|catalog] [--other PATH] [--any]
//                 RULE...
//       Opens the folder as `load` does (with its subfolders' photos for --tree), makes the
//       rules the draft (every one must hold, or any one with --any) over the scope (folder by
//       default) and prints what the sheet shows under its conditions:
//       {"headline","details":[...],"count":n|null,"total":n|null}.
//       RULE is field:op:text[:text2] with the stored raw names ("camera:contains:Canon",
//       "iso:between:100:800"); a choice rule's text is its choice ("color:isChoice:3"), a
//       lastDays rule's its number of days, another date rule's its days as yyyy-MM-dd.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "model/CoreState.h"
#include "platform/prefs/Preferences.h"
#include "search/SearchScope.h"
#include "search/SearchState.h"
#include "search/SearchSummary.h"

#include <QDate>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

std::optional<SearchRule> ruleFromArgument(const QString &argument)
{
    const QStringList parts = argument.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 4)
        return std::nullopt;
    const std::optional<SearchField> field = SearchFields::fromRaw(parts.at(0));
    const std::optional<SearchOp> op = SearchOps::fromRaw(parts.at(1));
    if (!field || !op || !SearchFields::ops(*field).contains(*op))
        return std::nullopt;
    SearchRule rule = SearchRule::forField(*field);
    rule.op = *op;
    const QString text = parts.value(2);
    const QString text2 = parts.value(3);
    switch (SearchFields::kind(*field)) {
    case SearchFieldKind::text:
    case SearchFieldKind::number:
        rule.text = text;
        rule.text2 = text2;
        break;
    case SearchFieldKind::choice:
        rule.choice = text;
        break;
    case SearchFieldKind::date:
        if (*op == SearchOp::lastDays) {
            bool ok = false;
            rule.days = text.toLongLong(&ok);
            if (!ok)
                return std::nullopt;
            break;
        }
        for (SearchDate *target : { &rule.date, &rule.date2 }) {
            const QString &value = target == &rule.date ? text : text2;
            if (value.isEmpty())
                continue;
            const QDate day = QDate::fromString(value, Qt::ISODate);
            if (!day.isValid())
                return std::nullopt;
            *target = day.startOfDay();
        }
        break;
    }
    return rule;
}

QJsonValue countJson(const std::optional<qsizetype> &count)
{
    return count ? QJsonValue(qint64(*count)) : QJsonValue();
}

int searchSummaryCommand(const QStringList &arguments)
{
    const QString usage = QStringLiteral(
        "usage: searchsummary DIR [--tree] [--scope folder|tree|disk|other|catalog] "
        "[--other PATH] [--any] RULE...");
    const QStringList positional
        = positionalArguments(arguments, { QStringLiteral("--scope"), QStringLiteral("--other") });
    if (positional.isEmpty())
        return fail(usage, 2);
    const QString folder = absolutePath(positional.first());
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    const std::optional<SearchScope> scope = SearchScopes::fromRaw(
        optionValue(arguments, QStringLiteral("--scope"), QStringLiteral("folder")));
    if (!scope)
        return fail(QStringLiteral("unknown scope"), 2);
    SearchQuery draft;
    draft.all = !hasFlag(arguments, QStringLiteral("--any"));
    for (qsizetype i = 1; i < positional.size(); ++i) {
        const std::optional<SearchRule> rule = ruleFromArgument(positional.at(i));
        if (!rule)
            return fail(QStringLiteral("not a rule: %1").arg(positional.at(i)), 2);
        draft.rules.append(*rule);
    }

    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (!openAndWait(state, folder, hasFlag(arguments, QStringLiteral("--tree"))))
        return fail(QStringLiteral("the load did not finish"));
    state.search().setAdvancedDraft(draft);
    state.search().setAdvancedScope(*scope);
    if (hasFlag(arguments, QStringLiteral("--other")))
        state.search().setAdvancedOther(
            absolutePath(optionValue(arguments, QStringLiteral("--other"))));

    const SearchSummary summary = SearchSummary::of(state);
    printJson(QJsonObject {
        { QStringLiteral("headline"), summary.headline },
        { QStringLiteral("details"), QJsonArray::fromStringList(summary.details) },
        { QStringLiteral("count"), countJson(summary.count) },
        { QStringLiteral("total"), countJson(summary.total) },
    });
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("searchsummary"),
    QStringLiteral("searchsummary DIR [--tree] [--scope folder|tree|disk|other|catalog] "
                   "[--other PATH] [--any] RULE..."),
    &searchSummaryCommand);

} // namespace
