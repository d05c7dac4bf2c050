// The file operations the culling commands call. The operations themselves come with the file
// operations feature; until then they do nothing.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "platform/prefs/Preferences.h"

void AppState::loadOtherFiles()
{
    // The non-image files of the folder are listed by the file operations feature; until then
    // the grid shows none.
    setOtherFiles({});
}

void AppState::loadRecentDestinations()
{
    setRecentDestinations(d->preferences->stringList(QStringLiteral("recentDestinations"))
                              .value_or(QStringList()));
}

void AppState::openOtherFile(const QString &)
{
}

void AppState::chooseTransferDestination(bool, const std::optional<PhotoList> &)
{
}

void AppState::transferToNewSubfolder(bool, const std::optional<PhotoList> &)
{
}
