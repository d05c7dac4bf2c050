#include "navigation/FolderWatcher.h"

#include "platform/fswatch/DirectoryEventSource.h"

std::shared_ptr<FolderWatcher> FolderWatcher::make(const QString &folder, ChangeHandler onChange)
{
    std::unique_ptr<DirectoryEventSource> source = DirectoryEventSource::open(folder);
    if (!source)
        return nullptr;
    return std::shared_ptr<FolderWatcher>(
        new FolderWatcher(folder, std::move(source), std::move(onChange)));
}

FolderWatcher::FolderWatcher(
    QString folder, std::unique_ptr<DirectoryEventSource> source, ChangeHandler onChange)
    : m_folder(std::move(folder))
    , m_source(std::move(source))
    , m_onChange(std::move(onChange))
{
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
