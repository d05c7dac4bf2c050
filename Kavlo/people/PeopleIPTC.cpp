/*
 * Prepares people's names for IPTC: one function normalises and orders them, the other merges
 * names into a photo's list on a copy.
 */
#include "people/PeopleIPTC.h"

#include <algorithm>

namespace PeopleIPTC {

QStringList sortedNames(const QStringList &names)
{
    QStringList sorted;
    for (const QString &name : names)
        sorted.append(name.normalized(QString::NormalizationForm_C));
    // Plain QString comparison goes by UTF-16 units, which would put U+10000 before U+FFFD.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    return sorted;
}

IPTCApplied mergePersonNames(const IPTCData &current, const QStringList &names)
{
    QStringList list = current.listValue(IPTCKey::persons);
    for (const QString &name : names) {
        // The growing list is searched, so "Ana" and "ANA" among the new names add one entry.
        if (!list.contains(name, Qt::CaseInsensitive))
            list.append(name);
    }
    IPTCData data = current;
    data.setList(IPTCKey::persons, list);
    return { data, { IPTCKey::persons } };
}

} // namespace PeopleIPTC
