/*
 * Hands out Qt's shared session and system bus connections, holding a leak-check guard for the
 * length of each call when the address sanitizer is built in.
 */
#include "platform/dbus/Buses.h"

#if defined(KAVLO_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#if defined(KAVLO_ADDRESS_SANITIZER)
using BusThreadAllocations = __lsan::ScopedDisabler;
#else
struct BusThreadAllocations
{
};
#endif

} // namespace

namespace Buses {

QDBusConnection session()
{
    [[maybe_unused]] BusThreadAllocations quiet;
    return QDBusConnection::sessionBus();
}

QDBusConnection system()
{
    [[maybe_unused]] BusThreadAllocations quiet;
    return QDBusConnection::systemBus();
}

} // namespace Buses
