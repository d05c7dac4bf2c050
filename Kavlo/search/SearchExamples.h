#pragma once

#include "model/SearchQuery.h"

#include <QList>
#include <QString>

// The example searches offered as ideas beside the advanced search's conditions.
namespace SearchExamples {

// One example: its name, which identifies it, and its query.
struct Example
{
    QString name;
    SearchQuery query;
};

// The five examples, built anew at each call: new rule ids and today's dates every time.
QList<Example> all();
// The symbol shown for an example, chosen from its name; "lightbulb" for any other name.
QString icon(const QString &name);

} // namespace SearchExamples
