#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Numbers standing for facet labels: one label always has the same number while the program
// runs, so that a pass over many photos compares numbers instead of texts. Labels are grouped
// values (days, hours, cameras, places), so there are few of them. Any thread.
namespace FacetLabelKey {

// A photo holds no value of the facet.
inline constexpr quint32 kNone = 0;
// A photo holds several values of the facet: their labels are compared.
inline constexpr quint32 kSeveral = 1;

// The number of `label`, given one the first time it is met.
quint32 of(const QString &label);
// The number of `label` if it was ever given one: no photo holds a label that has none.
std::optional<quint32> find(const QString &label);

} // namespace FacetLabelKey
