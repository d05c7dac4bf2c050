// Values of a photo that features built later compute; until they arrive these give the answer
// that claims nothing.

#include "model/Photo.h"

QString Photo::searchText() const
{
    return m_searchCache.value_or(QString());
}

