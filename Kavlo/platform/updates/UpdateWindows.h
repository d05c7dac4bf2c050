#pragma once

#include "platform/updates/UpdateCheckResult.h"

#include <functional>

// The windows of the updater's standard check: one while it runs, one with its outcome. The
// main window installs what shows them; where nothing is installed (the probe, tests) the
// standard check shows nothing and still reports to its delegate. Main thread.
class UpdateWindows final
{
public:
    struct Presenter
    {
        std::function<void()> checking;
        std::function<void(const UpdateCheckResult &)> outcome;
    };

    UpdateWindows() = delete;

    static void install(Presenter presenter);
    static void showChecking();
    static void showOutcome(const UpdateCheckResult &result);
};
