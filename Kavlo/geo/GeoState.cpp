#include "geo/GeoState.h"

GeoState &AppState::geo() const
{
    return feature<GeoState>(FeatureSlot::geo);
}

GeoState::GeoState(AppState &state)
    : m_state(state)
{ }

GeoState::~GeoState() = default;
