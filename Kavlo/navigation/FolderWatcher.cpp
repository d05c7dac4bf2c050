/*
 * Turns the events of one directory source into calls of two handlers, delivered through the event
 * loop. The factory opens the source first, so a watcher starts out with a working source or is
 * not made. Cancelling destroys the source, and its absence is what tells calls still queued to do
 * nothing.
 */
#include "navigation/FolderWatcher.h"

#include "marks/MarksFile.h"
#include "platform/fswatch/DirectoryEventSource.h"

std::shared_ptr<FolderWatcher> FolderWatcher::make(
    const QString &folder, ChangeHandler onChange, ChangeHandler onMarksFileChange)
{
    std::unique_ptr<DirectoryEventSource> source
        = DirectoryEventSource::open(folder, onMarksFileChange ? MarksFile::fileName() : QString());
    if (!source)
        return nullptr;
    // The constructor is private, which rules out std::make_shared here.
    return std::shared_ptr<FolderWatcher>(new FolderWatcher(
        folder, std::move(source), std::move(onChange), std::move(onMarksFileChange)));
}

FolderWatcher::FolderWatcher(QString folder, std::unique_ptr<DirectoryEventSource> source,
    ChangeHandler onChange, ChangeHandler onMarksFileChange)
    : m_folder(std::move(folder))
    , m_source(std::move(source))
    , m_onChange(std::move(onChange))
    , m_onMarksFileChange(std::move(onMarksFileChange))
{
    connect(
        m_source.get(), &DirectoryEventSource::namedEntryChanged, this,
        [this] {
            // A call queued before cancel() still arrives after it; testing the source drops it.
            if (m_source && m_onMarksFileChange)
                m_onMarksFileChange();
        },
        Qt::QueuedConnection);
    // Queued: the handler may stop the watch, which must not happen inside the source's read.
    connect(
        m_source.get(), &DirectoryEventSource::changed, this,
        [this] {
            if (m_source && m_onChange)
                m_onChange();
        },
        Qt::QueuedConnection);
}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::cancel()
{
    if (!m_source)
        return;
    // The count is read before the source goes, so eventCount() keeps answering with the final
    // number.
    m_cancelledCount = m_source->eventCount();
    m_source.reset();
}

bool FolderWatcher::isWatching() const
{
    return m_source && m_source->isActive();
}

qint64 FolderWatcher::eventCount() const
{
    return m_source ? m_source->eventCount() : m_cancelledCount;
}
