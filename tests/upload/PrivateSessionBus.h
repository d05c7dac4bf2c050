#pragma once

#include "support/Tools.h"

#include <QString>

#include <optional>

class TempDir;

// Running the current test again in a child process of its own, on a private D-Bus session bus:
// with GNOME Keyring as its Secret Service, unlocked, or on a bus where no Secret Service runs
// or can be started. The child is this same test program, told which bus it is on; libsecret
// in it talks to that bus only.
enum class SessionKeyring { none, unlocked };

// The bus this process was started on by runOnPrivateBus; none in the test run itself.
std::optional<SessionKeyring> privateBusKeyring();

// Why the tools for such a bus are missing; empty when all are there.
QString privateBusToolsMissing(SessionKeyring keyring);

// Runs the current test again on a new bus, with HOME and the XDG folders of the keyring in
// `home`. The child's output and exit code.
ToolResult runOnPrivateBus(SessionKeyring keyring, const TempDir &home);
