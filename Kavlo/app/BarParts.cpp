#include "app/BarParts.h"

#include "app/KavloCommands.h"
#include "app/LauncherButton.h"
#include "app/SettingsButton.h"
#include "search/ui/QuickSearchField.h"
#include "tether/ui/CameraPill.h"
#include "upload/UploadQueue.h"
#include "upload/ui/UploadIndicator.h"
#include "views/bars/ActionBar.h"
#include "views/bars/TopBar.h"

void BarParts::install()
{
    TopBar::setParts({
        .settingsButton = [](CoreState &state, QWidget *parent) -> QWidget * {
            auto *settings = new SettingsButton(state, parent);
            settings->setOpenSettings(&KavloCommands::showSettingsWindow);
            return settings;
        },
        .launcherButton = [](CoreState &state, QWidget *parent, QWidget *ringHost) -> QWidget * {
            auto *launcher = new LauncherButton(state, parent);
            launcher->setRingHost(ringHost);
            return launcher;
        },
        .cameraPill = [](CoreState &state, QWidget *parent) -> QWidget * {
            return new CameraPill(state, nullptr, parent);
        },
        .quickSearch = [](CoreState &state, QWidget *parent) -> QWidget * {
            return new QuickSearchField(state, parent);
        },
    });
    ActionBar::setUploadIndicatorMaker(
        [](QWidget *parent) { return new UploadIndicator(UploadQueue::shared(), parent); });
}
