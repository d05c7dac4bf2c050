/*
 * Turns a press and pull on a grid photo into a drag of its files, and decides what a drop on a
 * folder does. The press leaves its point and photo in DragState; once the pointer has moved far
 * enough, the files are collected, drawn as one pile and handed to the drag source. A drop reads
 * the same DragState to tell a file from the other files' list, the window's own photos and files
 * from elsewhere apart. Its marks must therefore last until the drop has been handled.
 */
#include "fileops/DragOut.h"

#include "fileops/DragState.h"
#include "fileops/FileOpKind.h"
#include "fileops/FileOpsState.h"
#include "fileops/PhotoDragSource.h"
#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/LoupeState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace {

constexpr double kThumbnailSide = 110;
constexpr double kIconSide = 40;
constexpr double kStep = 6;
constexpr int kThumbnailPhotos = 4;
constexpr int kLastPlace = 4;

// The file type's icon from the desktop's theme, else a plain sheet.
QImage fileIcon(const QString &file)
{
    const int side = int(kIconSide);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Matching by extension judges the name alone, so no file is opened to find its icon.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension);
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!icon.isNull()) {
        icon.paint(&painter, image.rect());
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(90, 90, 90), 1));
        painter.setBrush(QColor(235, 235, 235));
        painter.drawRoundedRect(QRectF(6.5, 2.5, side - 13, side - 5), 3, 3);
    }
    return image;
}

// The file system a path lies on; nothing when it cannot be read.
std::optional<dev_t> volumeOf(const QString &path)
{
    struct stat status
    {
    };
    // Unlike lstat, stat follows links, so a linked folder counts as lying on the disk it leads
    // to.
    if (path.isEmpty() || ::stat(FileNames::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_dev;
}

// Makes differently written paths comparable as text: "/a/./b/" and "/a/b" come out the same.
// Links are not resolved.
QString standardized(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

namespace DragOut {

// Compares squares to spare the root: 36 is a distance of 6, which itself is not yet enough. A
// move of (4, 4) gives 32 and does not count; (5, 4) gives 41 and does.
bool movedFarEnough(QPointF start, QPointF now)
{
    const double dx = now.x() - start.x();
    const double dy = now.y() - start.y();
    return dx * dx + dy * dy > 36;
}

// Pressing a selected photo drags the whole selection; pressing one outside it drags that photo
// alone and leaves the selection as it is.
QList<std::shared_ptr<Photo>> photosFor(
    const AppState &state, const std::shared_ptr<Photo> &pressed)
{
    if (pressed && state.selection().contains(pressed->id()))
        return state.selectedPhotos();
    if (pressed)
        return { pressed };
    return {};
}

bool jpegOnly(const Preferences &preferences, bool alt)
{
    const bool jpeg = preferences.string(QStringLiteral("dragFiles")) == QStringLiteral("jpg");
    // Alt reverses the preference: with "jpg" set it drags all the files, otherwise only the JPEG.
    return jpeg != alt;
}

QList<Item> items(const QList<std::shared_ptr<Photo>> &photos, bool jpegOnly)
{
    QList<Item> items;
    for (const std::shared_ptr<Photo> &photo : photos) {
        const QStringList candidates
            = jpegOnly ? QStringList { photo->previewURL() } : photo->files();
        for (const QString &file : candidates) {
            // Files that are gone are skipped, so the list can end up empty, and then no drag
            // begins.
            if (FileNames::exists(file))
                items.append(Item { file, photo, {}, false, {} });
        }
    }
    return items;
}

// Expects the files of one photo next to each other, as items() lists them, because a photo's
// first file is recognised by comparing with the previous item.
void placeImages(QList<Item> &items, MemoryImageCache &thumbnails, QPointF start)
{
    QSet<QUuid> photosMet;
    const Photo *previous = nullptr;
    for (qsizetype i = 0; i < items.size(); ++i) {
        Item &item = items[i];
        const bool firstOfPhoto = item.photo.get() != previous;
        previous = item.photo.get();
        photosMet.insert(item.photo->id());
        QSizeF size(kIconSide, kIconSide);
        item.thumbnail = false;
        // Only the first file of each of the first four photos may show a thumbnail; the others
        // get an icon.
        if (firstOfPhoto && photosMet.size() <= kThumbnailPhotos) {
            const QImage thumbnail
                = ImageBox::rotatedImage(thumbnails.peek(item.photo->previewURL()), *item.photo);
            if (!thumbnail.isNull()) {
                const double ratio = double(thumbnail.width()) / std::max(1, thumbnail.height());
                // The longer side becomes 110 and the other keeps the proportion: 300 by 200 has a
                // ratio of 1.5 and gives about 110 by 73.
                size = ratio >= 1 ? QSizeF(kThumbnailSide, kThumbnailSide / ratio)
                                  : QSizeF(kThumbnailSide * ratio, kThumbnailSide);
                item.image = thumbnail;
                item.thumbnail = true;
            }
        }
        if (!item.thumbnail)
            item.image = fileIcon(item.file);
        // Each file lies 6 further right and down than the one before, up to the fifth: the
        // offsets run 0, 6, 12, 18, 24 and then stay at 24, so a large drag does not grow a long
        // tail.
        const double step = kStep * double(std::min<qsizetype>(i, kLastPlace));
        item.frame = QRectF(start.x() - size.width() / 2 + step,
            start.y() - size.height() / 2 + step, size.width(), size.height());
    }
}

Pile compose(const QList<Item> &items, QPointF start, qreal ratio)
{
    QRectF bounds;
    for (const Item &item : items)
        bounds = bounds.united(item.frame);
    if (bounds.isEmpty())
        return {};
    // Rounds outwards, so that frames with fractional edges are not cut off.
    const QRect area = bounds.toAlignedRect();
    Pile pile;
    pile.image = QImage((area.size() * ratio), QImage::Format_ARGB32_Premultiplied);
    // From here the painter works in the frames' own units: an area of 134 by 134 at ratio 2 has
    // 268 by 268 pixels but is still painted as 134 by 134.
    pile.image.setDevicePixelRatio(ratio);
    pile.image.fill(Qt::transparent);
    QPainter painter(&pile.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-area.topLeft());
    // The first file lies on top.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        painter.drawImage(items.at(i).frame, items.at(i).image);
    // The start point measured from the pile's corner, which keeps the pile under the pointer
    // where it was laid out.
    pile.hotSpot = (start - area.topLeft()).toPoint();
    return pile;
}

// Returns true when the event is used up, either by the loupe or by a drag that began.
bool handleMouseEvent(
    AppState &state, const LoupeEvent &event, Qt::KeyboardModifiers modifiers, QObject *view)
{
    if (state.handleLoupeEvent(event)) {
        // A press noted earlier is dropped, or a later move could start a drag from it.
        state.drag().setDragStart(std::nullopt);
        return true;
    }
    switch (event.kind) {
    case LoupeEvent::Kind::press:
        // Clears what an earlier drag may have left, since a drop looks at this file before
        // anything else.
        state.drag().setDraggingFile(std::nullopt);
        if (event.windowTitle == QStringLiteral("Kavlo") && state.mode() == ViewMode::grid
            && state.drag().hoverPhoto() && state.canAct())
            state.drag().setDragStart(
                DragState::DragStart { event.windowPoint, state.drag().hoverPhoto() });
        else
            state.drag().setDragStart(std::nullopt);
        return false;
    case LoupeEvent::Kind::drag: {
        if (!state.drag().dragStart() || !view)
            return false;
        // Until the pointer has gone far enough the start stays noted, so the next move is
        // measured from the same point.
        if (!movedFarEnough(state.drag().dragStart()->point, event.windowPoint))
            return false;
        const std::shared_ptr<Photo> photo = state.drag().dragStart()->photo;
        // Cleared before the drag begins, so one press starts one attempt at most, even if there
        // turns out to be nothing to drag.
        state.drag().setDragStart(std::nullopt);
        return beginPhotoDrag(state, photo, modifiers, event.contentPoint, view);
    }
    case LoupeEvent::Kind::release:
        state.drag().setDragStart(std::nullopt);
        return false;
    case LoupeEvent::Kind::other:
        return false;
    }
    return false;
}

bool beginPhotoDrag(AppState &state, const std::shared_ptr<Photo> &photo,
    Qt::KeyboardModifiers modifiers, QPointF point, QObject *view)
{
    const bool jpeg = jpegOnly(state.preferences(), modifiers.testFlag(Qt::AltModifier));
    QList<Item> dragged = items(photosFor(state, photo), jpeg);
    if (dragged.isEmpty())
        return false;
    // The dragged files carry the latest marks.
    flushMarkWrites();
    placeImages(dragged, ImagePipeline::shared().thumbCache(), point);
    // Drawn at twice the pixels, to stay sharp on dense screens.
    const Pile pile = compose(dragged, point, 2);
    QStringList files;
    for (const Item &item : dragged)
        files.append(item.file);
    // Set before the start, because a drop on this window relies on it to recognise its own
    // photos.
    state.drag().setInternalDrag(true);
    const QPointer<AppState> self(&state);
    state.drag().dragSource().setOnEnd([self] {
        // Waits for the event loop's next turn, so that a drop handled in the same turn as the
        // drag's end still finds the mark set.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->drag().setInternalDrag(false);
        });
    });
    state.drag().dragSource().start(view, files, pile.image, pile.hotSpot);
    return true;
}

// Moves within one file system and copies between two; Alt makes it a copy in every case. For a
// selection, the first photo's folder speaks for all of them.
bool dropShouldMove(const AppState &state, const QString &folder, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::AltModifier))
        return false;
    QString source;
    if (state.drag().draggingFile()) {
        source = QFileInfo(*state.drag().draggingFile()).absolutePath();
    } else if (const AppState::PhotoList chosen = state.selectedPhotos(); !chosen.isEmpty()) {
        source = QFileInfo(chosen.first()->url()).absolutePath();
    } else if (const std::shared_ptr<Photo> current = state.current()) {
        // A selection that the filter hides leaves the current photo to say where it lies.
        source = QFileInfo(current->url()).absolutePath();
    } else if (state.folder()) {
        source = *state.folder();
    }
    const std::optional<dev_t> from = volumeOf(source);
    const std::optional<dev_t> to = volumeOf(folder);
    // If either side cannot be read the answer is a copy, which leaves the originals in place.
    return from && to && *from == *to;
}

bool dropOnFolder(AppState &state, const QStringList &urls, const QString &folder,
    Qt::KeyboardModifiers modifiers)
{
    QSet<QString> dropped;
    for (const QString &url : urls)
        dropped.insert(standardized(url));
    if (state.drag().draggingFile()) {
        // Asked before the dragged file is cleared, because dropShouldMove takes the source folder
        // from it.
        const bool move = dropShouldMove(state, folder, modifiers);
        state.drag().setDraggingFile(std::nullopt);
        QStringList files;
        // Only files in the state's own list are transferred; other dropped paths are ignored.
        for (const QString &file : state.otherFiles()) {
            if (dropped.contains(standardized(file)))
                files.append(file);
        }
        if (files.isEmpty())
            return false;
        state.fileOps().transferFiles(files, folder, move);
        return true;
    }
    if (state.drag().internalDrag()) {
        state.drag().setInternalDrag(false);
        AppState::PhotoList owners;
        for (const std::shared_ptr<Photo> &photo : state.photos()) {
            const QStringList &files = photo->files();
            // One matching file is enough to bring in its photo, so a drag of JPEGs alone still
            // hands over whole photos.
            if (std::any_of(files.begin(), files.end(), [&dropped](const QString &file) {
                    return dropped.contains(standardized(file));
                }))
                owners.append(photo);
        }
        // A drop made while an operation is under way is refused.
        if (owners.isEmpty() || state.progress())
            return false;
        state.fileOps().transferPhotos(
            dropShouldMove(state, folder, modifiers) ? FileOpKind::move : FileOpKind::copy, owners,
            folder);
        return true;
    }
    // Files from elsewhere are not transferred: the drop opens their location, and `folder` plays
    // no part.
    return state.fileOps().openLocation(urls);
}

} // namespace DragOut
