#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

class AppState;
class MemoryImageCache;
class QObject;
struct LoupeEvent;
class Photo;
class Preferences;

// Dragging photos out of the grid (which photos and files a drag carries, the pile of images
// that follows the pointer) and what a drop on one of the application's folders does. Main
// thread.
namespace DragOut {

// One dragged file, the photo it belongs to and its image in the pile.
struct Item
{
    QString file;
    std::shared_ptr<Photo> photo;
    // The image shown for the file: the photo's thumbnail from the memory cache, else the file
    // type's icon.
    QImage image;
    bool thumbnail = false;
    // Where the image lies, in the coordinates of the view the drag started in (y downwards).
    QRectF frame;
};

// The images of a drag made into one picture, and where the pointer holds it.
struct Pile
{
    QImage image;
    QPoint hotSpot;
};

// A press turns into a drag once the pointer has moved more than 6 points away from it.
bool movedFarEnough(QPointF start, QPointF now);

// The photos a drag from the pressed photo carries: the selection, in visible order, when the
// pressed photo is selected; else that photo alone.
QList<std::shared_ptr<Photo>> photosFor(
    const AppState &state, const std::shared_ptr<Photo> &pressed);

// Whether only each photo's JPEG is dragged: "dragFiles" is "jpg", reversed while Alt is held.
bool jpegOnly(const Preferences &preferences, bool alt);

// The files of the photos that exist, in order: the preview file alone when `jpegOnly`, else
// every file of the photo (never its sidecar).
QList<Item> items(const QList<std::shared_ptr<Photo>> &photos, bool jpegOnly);

// Gives each item its image and frame: the first file of each of the first four photos shows the
// photo's thumbnail when the memory cache holds one, at 110 points on its long side; every other
// file the type's icon at 40 points. The images are centred on `start`, each 6 points right of
// and below the one before, up to the fifth place. Decodes nothing.
void placeImages(QList<Item> &items, MemoryImageCache &thumbnails, QPointF start);

// The placed images drawn into one picture, the first on top, at `ratio` pixels a point.
Pile compose(const QList<Item> &items, QPointF start, qreal ratio);

// The whole mouse watch: the loupe first (AppState::handleLoupeEvent), then the press on a
// thumbnail of the main window's grid that a move of more than 6 points turns into a drag of its
// files from `view`. Every press forgets the other file dragged last. True when the event was
// used and must go no further.
bool handleMouseEvent(
    AppState &state, const LoupeEvent &event, Qt::KeyboardModifiers modifiers, QObject *view);
// Drags the files of the pressed photo, or of the selection it belongs to, from `view`, pressed
// at `point`; false when none of them exists. The state's dragSource() runs the drag and
// internalDrag() holds until just after it has ended.
bool beginPhotoDrag(AppState &state, const std::shared_ptr<Photo> &photo,
    Qt::KeyboardModifiers modifiers, QPointF point, QObject *view);

// Whether a drop on `folder` moves rather than copies: not while Alt is held; else when the
// dragged files (the other file dragged, else the selected or current photo, else the open
// folder) lie on the folder's file system. Copies when either cannot be told.
bool dropShouldMove(const AppState &state, const QString &folder, Qt::KeyboardModifiers modifiers);
// A drop of `urls` on `folder`: the other file dragged goes there (FileOpsState::transferFiles)
// when the folder lists it; the photos dragged from the grid go there whole
// (FileOpsState::transferPhotos) when they are the folder's and no operation runs; anything else
// opens its own location. The drag's mark is cleared. False when refused.
bool dropOnFolder(AppState &state, const QStringList &urls, const QString &folder,
    Qt::KeyboardModifiers modifiers);

} // namespace DragOut
