// Re-sorting the photos of the open folder, and choosing the sort.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/PhotoSort.h"
#include "platform/prefs/Preferences.h"

#include <QPointer>

void AppState::sortPhotos(const std::function<void()> &finished)
{
    const std::shared_ptr<LoadToken> token = d->loadToken;
    const auto sort = [this, token, finished] {
        // Another folder was opened, or this one reloaded, during the wait.
        if (d->loadToken == token) {
            PhotoList photos = d->photos;
            sortPhotoList(photos, d->sortKey, d->sortAscending);
            setPhotos(photos);
            applyFilter(d->filter);
        }
        if (finished)
            finished();
    };
    if (d->sortKey == SortKey::captureDate || d->sortKey == SortKey::dimensions)
        loadMetadata(d->photos, true, sort);
    else
        sort();
}

void AppState::setSort(SortKey key, bool ascending)
{
    setSortKey(key);
    setSortAscending(ascending);
    d->preferences->setValue(QStringLiteral("sortKey"), SortKeys::rawValue(key));
    d->preferences->setValue(QStringLiteral("sortAscending"), ascending);
    // A task of its own, after this call has returned; nothing keeps or cancels it.
    QMetaObject::invokeMethod(
        this, [this] { sortPhotos(); }, Qt::QueuedConnection);
}
