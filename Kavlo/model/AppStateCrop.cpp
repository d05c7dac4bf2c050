// The crop commands: opening the crop sheet on the current photo, and storing a crop on photos
// with the rest of their marks.

#include "model/AppState.h"

#include "marks/CropSpec.h"
#include "marks/FileKinds.h"
#include "marks/MarksStore.h"
#include "model/Photo.h"
#include "platform/log/ArchivosLog.h"
#include "platform/queue/SerialQueue.h"

namespace {

// Where marks are kept in sidecars, a crop lives only in the marks attribute of the image
// files (sidecars carry none). A file system without user attributes drops it silently, so the
// attributes are read back after the writes queued before this check, and a crop that did not
// land is reported.
void checkCropAttributes(const QList<MarksStore::FileMarks> &written)
{
    MarksStore::xattrQueue().async([written] {
        for (const MarksStore::FileMarks &photo : written) {
            for (const QString &file : photo.second) {
                if (MarksStore::readXattr(file, MarksStore::attributeName()) == photo.first)
                    continue;
                const QString text = QStringLiteral(
                    "No se ha podido guardar el recorte: este disco no admite atributos "
                    "extendidos");
                ArchivosLog::error(text, file);
                MarksStore::shared().reportError(text);
                return;
            }
        }
    });
}

} // namespace

void AppState::startCrop()
{
    if (!canAct())
        return;
    const std::shared_ptr<Photo> photo = current();
    if (!photo)
        return;
    if (FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo->url()))) {
        showToast(QStringLiteral("Los vídeos no se recortan"));
        return;
    }
    if (mode() == ViewMode::compare)
        showGrid();
    if (activeSheet() != SheetKind::crop)
        setActiveSheet(SheetKind::crop);
}

void AppState::setCrop(const std::optional<CropSpec> &crop, const PhotoList &photos)
{
    const std::optional<CropSpec> value = crop && !crop->isIdentity() ? crop : std::nullopt;
    const bool cropOnlyInAttributes = value && MarksStore::usesXMP();
    QList<MarksStore::FileMarks> written;
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (!photo || photo->offline())
            continue;
        photo->setCrop(value);
        storeMarks(photo);
        if (cropOnlyInAttributes)
            written.append({ photo->marks(), photo->files() });
    }
    if (!written.isEmpty())
        checkCropAttributes(written);

    const qsizetype count = photos.size();
    if (!value) {
        showToast(count == 1 ? QStringLiteral("Recorte quitado")
                             : QStringLiteral("Recorte quitado de %1 imágenes").arg(count));
    } else {
        showToast(count == 1
                ? QStringLiteral("Recorte guardado (se aplica al exportar y al enviar)")
                : QStringLiteral("Recorte aplicado a %1 imágenes").arg(count));
    }
}
