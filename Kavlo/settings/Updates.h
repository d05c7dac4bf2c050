#pragma once

// The application's updater. Linux distributions and packages bring their own updates; the
// update feature decides what, if anything, Kavlo checks itself. Until then a check does
// nothing.
class Updates final
{
public:
    static Updates &shared();
    // Starts a check asked for by the user, when the updater can check.
    void checkForUpdates();
};
