// A setting changed in the settings window whose file cannot be written: the user is told by a
// toast, and the switch keeps what was chosen.

#include "model/AppState.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "settings/ui/GeneralSettings.h"

#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

TEST(SettingsSaveFailure, ASwitchWhoseSettingCannotBeStoredIsToldByAToast)
{
    enum class Where { readOnlyDisk, fullDisk };
    // Both rounds go through the same steps and differ in the cause of the failure, and so in the
    // reason the toast must give.
    for (const Where where : { Where::readOnlyDisk, Where::fullDisk }) {
        SCOPED_TRACE(int(where));
        TempDir dir;
        // Declared before the preferences, so that the disk outlives them: locals are destroyed in
        // reverse order, and the view also goes before the folder it is made over.
        std::unique_ptr<ReadOnlyView> view;
        std::unique_ptr<SmallDisk> disk;
        QString path;
        QString reason;
        if (where == Where::readOnlyDisk) {
            dir.mkdir(QStringLiteral("config"));
            view = std::make_unique<ReadOnlyView>(dir.filePath(QStringLiteral("config")));
            // A skip leaves the whole test, so without a read-only view the full disk is not tried
            // either.
            if (!view->isValid())
                GTEST_SKIP() << view->error().toStdString();
            path = view->filePath(QStringLiteral("preferences.json"));
            reason = QStringLiteral("el disco es de solo lectura");
        } else {
            disk = std::make_unique<SmallDisk>(256 * 1024);
            if (!disk->isValid())
                GTEST_SKIP() << disk->error().toStdString();
            // With room left on the disk the small file could still be written and no toast would
            // come.
            ASSERT_TRUE(disk->fill());
            path = disk->filePath(QStringLiteral("preferences.json"));
            reason = QStringLiteral("no queda espacio en el disco");
        }
        Preferences preferences(path);
        AppState state(preferences);
        GeneralSettings pane(state);
        // Read from the pane, so the test does not depend on the setting's default.
        const bool before = pane.autoAdvanceSwitch()->isChecked();
        pane.autoAdvanceSwitch()->click();
        preferences.flush();
        // The message may arrive after flush returns, so events are processed for up to 20
        // seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return state.toast().has_value(); }, 20000));
        EXPECT_EQ(state.toast()->message,
            QStringLiteral("No se pudieron guardar los ajustes: ") + reason);
        EXPECT_EQ(pane.autoAdvanceSwitch()->isChecked(), !before);
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}
