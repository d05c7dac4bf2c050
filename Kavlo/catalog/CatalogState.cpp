#include "catalog/CatalogState.h"

CatalogState &AppState::catalog() const
{
    return feature<CatalogState>(FeatureSlot::catalog);
}

CatalogState::CatalogState(AppState &state)
    : m_state(state)
{ }

CatalogState::~CatalogState() = default;

template<typename T>
void CatalogState::assign(T &member, const T &value, void (CatalogState::*changed)())
{
    if (member == value)
        return;
    member = value;
    Q_EMIT(this->*changed)();
}

const std::optional<CatalogProgress> &CatalogState::catalogProgress() const
{
    return m_catalogProgress;
}

void CatalogState::setCatalogProgress(const std::optional<CatalogProgress> &value)
{
    assign(m_catalogProgress, value, &CatalogState::catalogProgressChanged);
}

int CatalogState::catalogVersion() const
{
    return m_catalogVersion;
}

void CatalogState::setCatalogVersion(int value)
{
    assign(m_catalogVersion, value, &CatalogState::catalogVersionChanged);
}

const std::shared_ptr<LoadToken> &CatalogState::catalogToken() const
{
    return m_catalogToken;
}

void CatalogState::setCatalogToken(const std::shared_ptr<LoadToken> &value)
{
    m_catalogToken = value;
}
