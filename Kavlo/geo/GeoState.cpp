#include "geo/GeoState.h"

GeoState &AppState::geo() const
{
    return feature<GeoState>(FeatureSlot::geo);
}

GeoState::GeoState(AppState &state)
    : m_state(state)
{ }

GeoState::~GeoState() = default;

template<typename T>
void GeoState::assign(T &member, const T &value, void (GeoState::*changed)())
{
    if (member == value)
        return;
    member = value;
    Q_EMIT(this->*changed)();
}
