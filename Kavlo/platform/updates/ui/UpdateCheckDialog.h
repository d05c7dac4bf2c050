#pragma once

#include "platform/updates/UpdateCheckResult.h"

class QMessageBox;
class QWidget;

// The window of the updater's standard check: "Buscando actualizaciones…" while it runs, then
// its outcome in the same place: a newer release with "Ver la página" (its page opens in the
// browser), "Kavlo está al día", or why the check failed. One at a time, window-modal over the
// main window. The main window installs it once.
class UpdateCheckDialog final
{
public:
    UpdateCheckDialog() = delete;

    static void install();

    // The dialogs themselves, over `window`, replacing the one on screen.
    static QMessageBox *showChecking(QWidget *window);
    static QMessageBox *showOutcome(const UpdateCheckResult &result, QWidget *window);
};
