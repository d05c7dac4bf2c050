#include "model/FacetValue.h"

#include <limits>

FacetValue FacetValue::noData()
{
    return { QStringLiteral("(sin dato)"), std::numeric_limits<double>::max() };
}

FacetValue FacetValue::noKeywords()
{
    return { QStringLiteral("(sin palabras clave)"), std::numeric_limits<double>::max() };
}

size_t qHash(const FacetValue &value, size_t seed) noexcept
{
    // Minus zero equals zero, so it must hash like zero.
    const double order = value.order == 0 ? 0.0 : value.order;
    return qHashMulti(seed, value.label, order);
}
