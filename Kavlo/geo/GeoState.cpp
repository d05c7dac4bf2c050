#include "geo/GeoState.h"

#include "model/AppState.h"

GeoState &CoreState::geo() const
{
    return feature<GeoState>(FeatureSlot::geo);
}

GeoState::GeoState(AppState &state)
    : m_state(state)
{ }

GeoState::~GeoState() = default;
