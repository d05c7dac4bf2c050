/*
 * Decides by the rule list alone, without looking at the photo.
 */
#include "search/SearchQuery.h"

bool SearchQuery::matches(const Photo &photo) const
{
    Q_UNUSED(photo);
    return rules.isEmpty();
}
