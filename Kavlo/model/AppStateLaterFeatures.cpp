// Operations of the state that the selection, image-loading and search features own; here in
// the least form that the filter, the facet lists and the sort need until those features land.

#include "model/AppState.h"

#include "model/AppState_p.h"

void AppState::cancelSearch()
{
    setSearchRunning(false);
    if (!d->searchText.isEmpty())
        setSearchText(QString());
}
