#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// The names of the people of the people library, by identifier; safe from any thread. The people
// feature fills it; until then nobody has a name.
class PeopleNames final
{
public:
    static PeopleNames &shared();

    // The name of the person with this identifier; nothing for an unknown one.
    std::optional<QString> name(const QUuid &person) const;

private:
    PeopleNames() = default;
};
