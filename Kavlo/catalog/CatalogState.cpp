/*
 * Holds the catalogue run's progress, version and token for the rest of the application. Progress
 * and version are assigned together with their change signals, while the token is stored silently.
 */
#include "catalog/CatalogState.h"

#include "model/CoreState.h"
#include "model/Notify.h"

CatalogState &CoreState::catalog() const
{
    return feature<CatalogState>(FeatureSlot::catalog);
}

CatalogState::CatalogState(CoreState &state)
    : m_state(state)
{ }

CatalogState::~CatalogState() = default;

const std::optional<CatalogProgress> &CatalogState::catalogProgress() const
{
    return m_catalogProgress;
}

void CatalogState::setCatalogProgress(const std::optional<CatalogProgress> &value)
{
    assignNotifying(*this, m_catalogProgress, value, &CatalogState::catalogProgressChanged);
}

int CatalogState::catalogVersion() const
{
    return m_catalogVersion;
}

void CatalogState::setCatalogVersion(int value)
{
    assignNotifying(*this, m_catalogVersion, value, &CatalogState::catalogVersionChanged);
}

const std::shared_ptr<LoadToken> &CatalogState::catalogToken() const
{
    return m_catalogToken;
}

// Progress reports queued by a run are compared with this token and dropped once it has been
// replaced or cleared.
void CatalogState::setCatalogToken(const std::shared_ptr<LoadToken> &value)
{
    m_catalogToken = value;
}
