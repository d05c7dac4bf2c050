/*
 * Guards one list with a mutex, replacing or copying it whole.
 */
#include "model/PeopleNames.h"

PeopleNames &PeopleNames::shared()
{
    static PeopleNames names;
    return names;
}

std::optional<QString> PeopleNames::name(const QUuid &person) const
{
    // Searches a copy, so the lock is not held during the walk; QList shares its data implicitly.
    const QList<Entry> people = list();
    for (const Entry &entry : people) {
        if (entry.id == person)
            return entry.name;
    }
    return std::nullopt;
}

QList<PeopleNames::Entry> PeopleNames::list() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_people;
}

void PeopleNames::setList(const QList<Entry> &people)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_people = people;
}
