#pragma once

#include <QStringList>

// A process started to take over from another (the relaunch after a restore) is given
// "--after-pid PID" and waits for that process to end before it starts.
namespace AfterPid {

// Removes "--after-pid PID" from `arguments` and returns PID; 0 when it is not there.
qint64 take(QStringList &arguments);
// Waits until the process `pid` has ended, at most `timeoutMs`; true when it has.
bool waitForExit(qint64 pid, int timeoutMs = 30000);

} // namespace AfterPid
