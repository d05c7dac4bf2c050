#pragma once

#include "platform/updates/UpdateCheckResult.h"

#include <optional>

// The kinds of check an updater runs: its own daily one in the background, a silent one asked
// for update information only, and the standard check with its windows.
enum class UpdateCheckKind { background, information, standard };

// What an updater tells about each of its checks, whatever the kind: first the result (update
// found, no update found, or aborted with an error), then the end of the check's cycle. The
// calls may come on any thread.
class UpdaterDelegate
{
public:
    virtual ~UpdaterDelegate() = default;

    virtual void updateFound(const UpdateCheckResult &result) = 0;
    virtual void noUpdateFound() = 0;
    virtual void abortedWithError(UpdateCheckError error) = 0;
    virtual void cycleFinished(UpdateCheckKind kind, std::optional<UpdateCheckError> error) = 0;
};

// The software updater the application drives: the controller that owns it and the updater
// itself, in one. It is made once at launch with its delegate, and started (its own background
// schedule) only when updates are on. Main thread.
class Updater
{
public:
    virtual ~Updater() = default;

    // Starts the updater's own background checks.
    virtual void start() = 0;
    // Whether a check can start now: not while one of its own runs.
    virtual bool canCheckForUpdates() const = 0;
    // A check that shows nothing and reports only through the delegate.
    virtual void checkForUpdateInformation() = 0;
    // The standard, user-initiated check: it shows its own window with the outcome (the new
    // release with its page, or the reason of a failure) and reports through the delegate too.
    virtual void checkForUpdates() = 0;
};
