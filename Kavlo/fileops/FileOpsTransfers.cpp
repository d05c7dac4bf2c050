// Copying and moving photos to folders, the recent destinations, the sheets of export and
// rename, the Trash for one kind of file, and the folder's other files in the grid.

#include "fileops/FileOpsState.h"

#include "fileops/DestinationCheck.h"
#include "fileops/FileOpKind.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"

#include <QFileInfo>

namespace {

// Given photos become the selection; the sheet opens while photos are selected.
void openSheetFor(CoreState &state, SheetKind sheet, const std::optional<PhotoList> &photos)
{
    if (!state.canAct())
        return;
    if (photos) {
        QSet<QUuid> ids;
        for (const std::shared_ptr<Photo> &photo : *photos)
            ids.insert(photo->id());
        state.setSelection(ids);
    }
    if (!state.selectedPhotos().isEmpty())
        state.setActiveSheet(sheet);
}

} // namespace

void FileOpsState::openExport(const std::optional<PhotoList> &photos)
{
    openSheetFor(m_state, SheetKind::export_, photos);
}

void FileOpsState::openRename(const std::optional<PhotoList> &photos)
{
    openSheetFor(m_state, SheetKind::rename, photos);
}

QStringList FileOpsState::existingRecentDestinations()
{
    return DestinationCheck::of(m_state).existing(recentDestinations());
}

QStringList FileOpsState::shownOtherFiles() const
{
    if (m_state.browseMode() != BrowseMode::folder || m_state.searchWordsTyped()
        || !m_state.preferences().boolValue(QStringLiteral("gridOtherFiles")).value_or(false)) {
        return {};
    }
    const PhotoFilter &shown = m_state.filter();
    if (!shown.isActive())
        return m_state.otherFiles();
    // With a filter, only one that chooses file types and nothing else lets other files
    // through: those of the chosen types.
    PhotoFilter rest = shown;
    const QSet<QString> types = rest.meta.take(Facet::type);
    if (types.isEmpty() || rest.isActive())
        return {};
    QStringList files;
    for (const QString &file : m_state.otherFiles()) {
        const QString suffix = QFileInfo(file).suffix().toUpper();
        if (types.contains(suffix.isEmpty() ? QStringLiteral("Sin extensión") : suffix))
            files.append(file);
    }
    return files;
}
