#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <mutex>
#include <optional>

// The names of the people of the people library, by identifier; safe from any thread. The people
// feature fills it; until then nobody has a name.
class PeopleNames final
{
public:
    struct Entry
    {
        QUuid id;
        QString name;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    static PeopleNames &shared();

    // The name of the person with this identifier; nothing for an unknown one.
    std::optional<QString> name(const QUuid &person) const;
    // A copy of the known people, in the library's order, taken under the lock.
    QList<Entry> list() const;
    // Replaces the known people.
    void setList(const QList<Entry> &people);

private:
    PeopleNames() = default;

    mutable std::mutex m_lock;
    QList<Entry> m_people;
};
