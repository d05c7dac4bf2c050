// Operations of the state that open the sheets of the client selection, contact sheets, upload,
// IPTC, preselection, taste and people when their conditions hold, and the few that start those
// features' work from the state (a send to a server, an IPTC copy or template).

#include "model/AppState.h"

#include "iptc/IPTCLibrary.h"
#include "iptc/WriteIPTC.h"
#include "model/AppState_p.h"
#include "model/Photo.h"
#include "upload/UploadQueue.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrent>

namespace {

// No sheet is shown and no long operation runs.
bool isFree(const AppState &state)
{
    return !state.activeSheet() && !state.progress();
}

} // namespace

// ---- Contact sheets -------------------------------------------------------------------------

void AppState::openContactSheet()
{
    if (canAct() && !d->visible.isEmpty())
        setActiveSheet(SheetKind::contactSheet);
}

// ---- Upload and send-to-editor --------------------------------------------------------------

void AppState::openUpload()
{
    if (!canAct() || selectedPhotos().isEmpty())
        return;
    UploadQueue::shared().setState(this);
    setActiveSheet(SheetKind::upload);
}

void AppState::sendToServer(const UploadServer &server, const std::optional<PhotoList> &photos)
{
    UploadQueue &queue = UploadQueue::shared();
    queue.setState(this);
    const int added = queue.enqueue(photos ? *photos : selectedPhotos(), server);
    if (added == 0)
        showToast(QStringLiteral("Ya estaban enviadas a «") + server.name + QStringLiteral("»"));
    else
        showToast(UploadQueue::countText(added) + QStringLiteral(" a la cola de «") + server.name
                  + QStringLiteral("»"));
}

// ---- IPTC editing ---------------------------------------------------------------------------

void AppState::openIPTC(IPTCTab tab, const std::optional<PhotoList> &photos)
{
    if (!canAct())
        return;
    if (photos && !photos->isEmpty()) {
        QSet<QUuid> ids;
        for (const std::shared_ptr<Photo> &photo : *photos)
            ids.insert(photo->id());
        setSelection(ids);
    }
    if (tab == IPTCTab::photos && selectedPhotos().isEmpty())
        return;
    setIptcTab(tab);
    setActiveSheet(SheetKind::iptc);
}

void AppState::copyIPTC()
{
    const std::shared_ptr<Photo> photo = current();
    if (!photo)
        return;
    const IPTCTarget target{photo->files(), photo->url()};
    auto *watcher = new QFutureWatcher<IPTCData>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const IPTCData copied = watcher->result();
        setIptcClipboard(copied);
        if (copied.isEmpty())
            showToast(QStringLiteral("Esta imagen no tiene datos IPTC"));
        else
            showToast(QStringLiteral("Datos IPTC copiados (%1 campos)")
                          .arg(copied.filledKeys().size()));
    });
    watcher->setFuture(QtConcurrent::run([target] { return IPTCData::load(target); }));
}

void AppState::applyIPTCTemplate(const IPTCTemplate &iptcTemplate,
                                 const std::optional<PhotoList> &photos)
{
    const IPTCLibrary &library = IPTCLibrary::shared();
    const QList<IPTCKey> filled = iptcTemplate.data.filledKeys();
    writeIPTC(*this, photos ? *photos : selectedPhotos(),
              QStringLiteral("Aplicando «") + iptcTemplate.name + QStringLiteral("»"),
              templateTransform(iptcTemplate.data, QSet<IPTCKey>(filled.cbegin(), filled.cend()),
                                iptcTemplate.listMode, library.codes(), library.addPersons()));
}

// ---- Preselection and taste -----------------------------------------------------------------

void AppState::openPreselection()
{
    if (canAct() && !d->photos.isEmpty())
        setActiveSheet(SheetKind::preselect);
}

void AppState::openTaste()
{
    if (isFree(*this))
        setActiveSheet(SheetKind::taste);
}


