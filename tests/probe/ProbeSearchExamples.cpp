// The example searches of the advanced search sheet.
//
//   searchexamples
//       [{"name","icon","all","rules":[{"id","field","op","text","choice"}]}], built anew, in
//       their order.

#include "ProbeRegistry.h"

#include "search/SearchExamples.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Prints the built-in example searches with their fields and operators as raw stored values,
// keeping the order of the examples and of the rules inside each one. It needs no folder, state or
// preferences, and any argument is refused with status 2.
int searchExamplesCommand(const QStringList &arguments)
{
    if (!arguments.isEmpty())
        return fail(QStringLiteral("usage: searchexamples"), 2);
    QJsonArray examples;
    const QList<SearchExamples::Example> all = SearchExamples::all();
    for (const SearchExamples::Example &example : all) {
        QJsonArray rules;
        for (const SearchRule &rule : std::as_const(example.query.rules)) {
            // QUuid writes lower-case hex digits, in braces by default; here the id goes out bare
            // and in capitals. A rule's second text, days and dates are not printed.
            rules.append(QJsonObject {
                { QStringLiteral("id"), rule.id.toString(QUuid::WithoutBraces).toUpper() },
                { QStringLiteral("field"), SearchFields::rawValue(rule.field) },
                { QStringLiteral("op"), SearchOps::rawValue(rule.op) },
                { QStringLiteral("text"), rule.text },
                { QStringLiteral("choice"), rule.choice },
            });
        }
        examples.append(QJsonObject {
            { QStringLiteral("name"), example.name },
            { QStringLiteral("icon"), SearchExamples::icon(example.name) },
            { QStringLiteral("all"), example.query.all },
            { QStringLiteral("rules"), rules },
        });
    }
    printJson(examples);
    return 0;
}

const bool registered = registerProbeCommand(
    QStringLiteral("searchexamples"), QStringLiteral("searchexamples"), &searchExamplesCommand);

} // namespace
