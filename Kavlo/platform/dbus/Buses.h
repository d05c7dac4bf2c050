#pragma once

#include <QDBusConnection>

// The session and system buses as every part of Kavlo reaches them.
//
// Qt serves all bus connections from one thread of its own, made on the first call and ended by
// a destructor at exit. The leak check of a sanitized build, which runs at exit too, now and then
// reports that thread's private data as lost (seen with clang's runtime, in a few runs of a
// hundred); the thread is made while these calls run, and what is allocated then is not reported.
namespace Buses {

QDBusConnection session();
QDBusConnection system();

} // namespace Buses
