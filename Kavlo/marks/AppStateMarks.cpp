// The marking operations of the application state: which photos a command acts on, storing a
// photo's marks, and the route of the stores' failures to the toast.

#include "model/AppState.h"

#include "marks/MarksBook.h"
#include "marks/MarksStore.h"
#include "marks/XMPStore.h"
#include "model/AppState_p.h"
#include "model/FileKinds.h"
#include "model/Photo.h"
#include "platform/queue/SerialQueue.h"

#include <QPointer>

namespace {

std::shared_ptr<Photo> photoWithID(const AppState::PhotoList &photos, const QUuid &id)
{
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (photo->id() == id)
            return photo;
    }
    return nullptr;
}

bool isVideo(const Photo &photo)
{
    return FileKinds::kindOfExtension(FileKinds::lowerExtension(photo.url()))
           == FileKinds::Kind::video;
}

} // namespace

// The view mode decides the targets, and in every mode they come from the visible list. An empty
// list means that there is nothing to act on.
AppState::PhotoList AppState::actionTargets() const
{
    const PhotoList &shown = d->visible;
    const bool hasCurrent = d->currentIndex >= 0 && d->currentIndex < shown.size();
    switch (d->mode) {
    case ViewMode::grid: {
        if (d->selection.isEmpty())
            return hasCurrent ? PhotoList{shown.at(d->currentIndex)} : PhotoList();
        PhotoList selected;
        // Walking the shown photos instead of the selection gives display order and leaves out
        // selected photos that are not visible. The result can therefore be empty although the
        // selection is not.
        for (const std::shared_ptr<Photo> &photo : shown) {
            if (d->selection.contains(photo->id()))
                selected.append(photo);
        }
        return selected;
    }
    case ViewMode::preview:
        return hasCurrent ? PhotoList{shown.at(d->currentIndex)} : PhotoList();
    case ViewMode::compare: {
        // The active slot is an index into the compared ids, so it is checked before use. An id
        // that is no longer among the shown photos also gives no target.
        if (d->compareActive < 0 || d->compareActive >= d->compareIDs.size())
            return {};
        const std::shared_ptr<Photo> active = photoWithID(shown,
                                                          d->compareIDs.at(d->compareActive));
        return active ? PhotoList{active} : PhotoList();
    }
    }
    return {};
}

void AppState::storeMarks(const std::shared_ptr<Photo> &photo)
{
    if (!photo)
        return;
    // Marks and file list are copied here, so the queued job writes the state of this call even if
    // the photo changes before it runs.
    const Marks marks = photo->marks();
    const QStringList files = photo->files();
    MarksStore::xattrQueue().async([marks, files] { MarksStore::writeXattrs(marks, files); });

    // The extended attributes are queued in both cases. After that the marks go either to the book
    // or to the sidecar, not to both.
    if (!MarksStore::usesXMP()) {
        d->book->setMarks(marks, *photo, MarksBook::Save::yes);
        return;
    }
    const XMPMarkValues values = photo->xmpValues();
    const QString sidecar = photo->sidecarURL();
    // A still and a video of one name share a sidecar: the turn written there describes the
    // still, so the video leaves it alone.
    const XMPStore::Turn turn = photo->sidecarShared() && isVideo(*photo) ? XMPStore::Turn::leave
                                                                          : XMPStore::Turn::write;
    XMPStore::shared().queue().async([values, sidecar, turn] {
        const XMPStore::WriteResult result = XMPStore::shared().writeMarks(values, sidecar, turn);
        if (result.status == XMPStore::WriteResult::Status::failed)
            MarksStore::shared().reportError(result.message);
    });
}

void AppState::installMarksErrorRoute()
{
    // The store is shared and may outlive this state. The guarded pointer turns null when the
    // state is destroyed, and later errors are then dropped.
    const QPointer<AppState> state(this);
    MarksStore::shared().setOnError([state](const QString &text) {
        if (state)
            state->showToast(text);
    });
}
