/*
 * Gives access to the file operations from the state and keeps two values, of which only the
 * recent destinations have a change signal.
 */
#include "fileops/FileOpsState.h"

#include "model/AppState.h"
#include "model/Notify.h"

FileOpsState &CoreState::fileOps() const
{
    return feature<FileOpsState>(FeatureSlot::fileOps);
}

// Keeps only a reference, so the state must outlive this object.
FileOpsState::FileOpsState(CoreState &state)
    : m_state(state)
{ }

FileOpsState::~FileOpsState() = default;

const QStringList &FileOpsState::recentDestinations() const
{
    return m_recentDestinations;
}

void FileOpsState::setRecentDestinations(const QStringList &value)
{
    assignNotifying(*this, m_recentDestinations, value, &FileOpsState::recentDestinationsChanged);
}

const QHash<QString, QStringList> &FileOpsState::openWithCache() const
{
    return m_openWithCache;
}

void FileOpsState::setOpenWithCache(const QHash<QString, QStringList> &value)
{
    // Replaces the whole hash without a signal: extensions missing from the new value are dropped.
    m_openWithCache = value;
}
