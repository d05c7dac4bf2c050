#include "fileops/FileOpsState.h"

FileOpsState &AppState::fileOps() const
{
    return feature<FileOpsState>(FeatureSlot::fileOps);
}

FileOpsState::FileOpsState(AppState &state)
    : m_state(state)
{ }

FileOpsState::~FileOpsState() = default;

template<typename T>
void FileOpsState::assign(T &member, const T &value, void (FileOpsState::*changed)())
{
    if (member == value)
        return;
    member = value;
    Q_EMIT(this->*changed)();
}

const QStringList &FileOpsState::recentDestinations() const
{
    return m_recentDestinations;
}

void FileOpsState::setRecentDestinations(const QStringList &value)
{
    assign(m_recentDestinations, value, &FileOpsState::recentDestinationsChanged);
}

const QHash<QString, QStringList> &FileOpsState::openWithCache() const
{
    return m_openWithCache;
}

void FileOpsState::setOpenWithCache(const QHash<QString, QStringList> &value)
{
    m_openWithCache = value;
}

void AppState::loadOtherFiles()
{
    fileOps().loadOtherFiles();
}

void AppState::loadRecentDestinations()
{
    fileOps().loadRecentDestinations();
}

void AppState::moveToTrash(const std::optional<PhotoList> &photos, bool confirm)
{
    fileOps().moveToTrash(photos, confirm);
}

void AppState::openOtherFile(const QString &url)
{
    fileOps().openOtherFile(url);
}
