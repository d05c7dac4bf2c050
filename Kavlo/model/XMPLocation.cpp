#include "model/XMPLocation.h"

std::pair<IPTCData, std::optional<GeoPoint>> readXMPLocation(const IPTCTarget &target)
{
    Q_UNUSED(target);
    return { IPTCData {}, std::nullopt };
}
