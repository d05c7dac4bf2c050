/*
 * Plain storage for the state of a drag: each setter overwrites its one field without checking it
 * or touching the others, so callers must keep the fields consistent with one another.
 */
#include "fileops/DragState.h"

#include "fileops/PhotoDragSource.h"
#include "model/CoreState.h"
#include "model/Photo.h"

DragState &CoreState::drag() const
{
    return feature<DragState>(FeatureSlot::drag);
}

// The source is made here and not replaced afterwards, so dragSource() can dereference it
// unchecked.
DragState::DragState(CoreState &)
    : m_dragSource(std::make_unique<PhotoDragSource>())
{ }

// Defaulted here because the header only forward-declares PhotoDragSource, and unique_ptr needs
// the complete type to delete it.
DragState::~DragState() = default;

PhotoDragSource &DragState::dragSource() const
{
    return *m_dragSource;
}

const std::optional<QString> &DragState::draggingFile() const
{
    return m_draggingFile;
}

void DragState::setDraggingFile(const std::optional<QString> &file)
{
    m_draggingFile = file;
}

// Null once the monitor has been destroyed elsewhere, so test it before use.
QPointer<QObject> DragState::dragMonitor() const
{
    return m_dragMonitor;
}

void DragState::setDragMonitor(QPointer<QObject> monitor)
{
    m_dragMonitor = monitor;
}

const std::shared_ptr<Photo> &DragState::hoverPhoto() const
{
    return m_hoverPhoto;
}

void DragState::setHoverPhoto(std::shared_ptr<Photo> photo)
{
    m_hoverPhoto = std::move(photo);
}

// The reference is to the member itself: copy it before a setDragStart() call that clears or
// replaces it.
const std::optional<DragState::DragStart> &DragState::dragStart() const
{
    return m_dragStart;
}

void DragState::setDragStart(const std::optional<DragStart> &start)
{
    m_dragStart = start;
}

bool DragState::internalDrag() const
{
    return m_internalDrag;
}

void DragState::setInternalDrag(bool dragging)
{
    m_internalDrag = dragging;
}
