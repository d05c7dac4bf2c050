/*
 * Gives the application state its geotagging feature, reached through `geo()`.
 */
#include "geo/GeoState.h"

#include "model/CoreState.h"

GeoState &CoreState::geo() const
{
    return feature<GeoState>(FeatureSlot::geo);
}

GeoState::GeoState(CoreState &state)
    : m_state(state)
{ }

GeoState::~GeoState() = default;
