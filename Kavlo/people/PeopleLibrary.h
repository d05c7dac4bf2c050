#pragma once

#include <QStringList>

// The people the user has named. The people feature fills it; until then nobody is named.
class PeopleLibrary final
{
public:
    static PeopleLibrary &shared();
    const QStringList &persons() const { return m_persons; }

private:
    QStringList m_persons;
};
