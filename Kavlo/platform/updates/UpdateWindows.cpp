/*
 * Holds one Presenter for the whole process and calls its functions, skipping one that is empty.
 */
#include "platform/updates/UpdateWindows.h"

namespace {

UpdateWindows::Presenter &presenter()
{
    // Made on first use, with both functions empty.
    static UpdateWindows::Presenter installed;
    return installed;
}

} // namespace

void UpdateWindows::install(Presenter installed)
{
    presenter() = std::move(installed);
}

void UpdateWindows::showChecking()
{
    if (presenter().checking)
        presenter().checking();
}

void UpdateWindows::showOutcome(const UpdateCheckResult &result)
{
    if (presenter().outcome)
        presenter().outcome(result);
}
