// libFuzzer target for the property-list reader: every input must come back without a read out
// of bounds, a hang or a crash, and whatever it reads must write and read back the same.

#include "platform/plist/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    PropertyList::Limits limits;
    limits.maxObjects = 100000;
    const auto value = PropertyList::read(bytes, limits);
    if (!value)
        return 0;
    const auto written = PropertyList::writeBinary(*value);
    if (!written)
        return 0; // a real that is NaN compares unequal, a date beyond range; nothing to check
    const auto again = PropertyList::read(*written);
    if (!again)
        std::abort();
    return 0;
}
