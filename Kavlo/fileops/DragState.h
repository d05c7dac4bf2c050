#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class CoreState;
class Photo;
class PhotoDragSource;

// Drag and drop of files as the window sees it: the photos dragged out of the grid (where the
// press began, the photo under the pointer, the drag in flight and the source that runs it) and
// the other files dragged to a folder. Owned by the application state and reached as
// `state.drag()`; main thread only. Nobody observes it: it has no signals.
class DragState final : public QObject
{
    Q_OBJECT

public:
    // Where a mouse press on a thumbnail began, and on which photo.
    struct DragStart
    {
        QPointF point;
        std::shared_ptr<Photo> photo;
    };

    explicit DragState(CoreState &state);
    ~DragState() override;

    // The source that runs drags out of the grid, made without an action.
    PhotoDragSource &dragSource() const;

    // The other file being dragged, until a folder takes it or the drag ends.
    const std::optional<QString> &draggingFile() const;
    void setDraggingFile(const std::optional<QString> &file);
    // The mouse watch of drags out of the grid; deleting it removes the watch.
    QPointer<QObject> dragMonitor() const;
    void setDragMonitor(QPointer<QObject> monitor);
    // The photo under the pointer in the grid.
    const std::shared_ptr<Photo> &hoverPhoto() const;
    void setHoverPhoto(std::shared_ptr<Photo> photo);
    // Where a press on a thumbnail began, until it turns into a drag or ends.
    const std::optional<DragStart> &dragStart() const;
    void setDragStart(const std::optional<DragStart> &start);
    // True while photos dragged out of the grid are in flight.
    bool internalDrag() const;
    void setInternalDrag(bool dragging);

private:
    std::unique_ptr<PhotoDragSource> m_dragSource;
    std::optional<QString> m_draggingFile;
    QPointer<QObject> m_dragMonitor;
    std::shared_ptr<Photo> m_hoverPhoto;
    std::optional<DragStart> m_dragStart;
    bool m_internalDrag = false;
};
