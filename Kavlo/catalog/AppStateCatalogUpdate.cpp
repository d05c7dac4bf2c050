// Keeping the disk catalogue of a mounted volume up to date. The catalogue comes with its own
// feature; until then there is nothing to update.

#include "model/AppState.h"

void AppState::autoUpdateCatalog(const QString &)
{
}
