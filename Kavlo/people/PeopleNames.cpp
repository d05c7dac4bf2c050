/*
 * Gives access to one shared instance, constructed on first use.
 */
#include "people/PeopleNames.h"

PeopleNames &PeopleNames::shared()
{
    static PeopleNames names;
    return names;
}

std::optional<QString> PeopleNames::name(const QUuid &) const
{
    return std::nullopt;
}
