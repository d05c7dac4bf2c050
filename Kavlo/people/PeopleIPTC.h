#pragma once

#include "iptc/IPTCTemplate.h"
#include "marks/IPTCData.h"

#include <QStringList>

// Putting recognised people's names into a photo's IPTC persons list.
namespace PeopleIPTC {

// The names in canonical composition (NFC), in code-point order: capitals before small letters.
QStringList sortedNames(const QStringList &names);

// The photo's persons list with each of `names` appended unless an entry already equals it
// ignoring case; existing entries keep their order and text (trimmed). The changed keys are
// exactly {persons}.
IPTCApplied mergePersonNames(const IPTCData &current, const QStringList &names);

} // namespace PeopleIPTC
