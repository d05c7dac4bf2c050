// The alert that tells, once launching has finished, that the stored settings did not decode:
// over the real main window, with where the damaged file was kept; nothing when they read well.

#include "support/TempDir.h"

#include "app/AppDelegate.h"
#include "app/PreferencesNotice.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "views/window/MainWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The alerts shown over the window.
QList<QMessageBox *> notices(const QWidget &window)
{
    // The search by object name covers all descendants of the window, hidden ones included, so
    // boxes that are not on screen are filtered out.
    QList<QMessageBox *> shown;
    for (QMessageBox *box :
        window.findChildren<QMessageBox *>(QStringLiteral("preferencesNotice"))) {
        if (box->isVisible())
            shown.append(box);
    }
    return shown;
}

} // namespace

// Each case starts from its own directory, settings file, state and window, so no alert or kept
// copy carries over to the next. The damaged cases check the alert and the copy; the good one
// checks that there is neither an alert nor a text for it.
TEST(PreferencesNotice, TheMainWindowSaysWhenTheSettingsWereDamaged)
{
    const struct
    {
        const char *what;
        QByteArray content;
        bool damaged;
    } cases[] = {
        { "damaged", "{\"cellSize\": 12", true },
        { "a list", "[1, 2]", true },
        { "good", "{\"cellSize\": 120}", false },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("preferences.json"), testCase.content);
        Preferences preferences(path);
        AppState state(preferences);
        MainWindow window(state);
        window.resize(1200, 800);
        window.show();
        // The window must be on screen before launching is reported as finished, since the alert
        // is looked for among its visible children.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        AppDelegate delegate(state);
        delegate.applicationDidFinishLaunching();
        // Gives queued events a turn before the alerts are counted.
        QCoreApplication::processEvents();

        const QList<QMessageBox *> shown = notices(window);
        if (!testCase.damaged) {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_FALSE(PreferencesNotice::texts(preferences));
            continue;
        }
        // Exactly one alert is required, which also guards the constFirst below against an empty
        // list.
        ASSERT_EQ(shown.size(), 1);
        QMessageBox *box = shown.constFirst();
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), QStringLiteral("Preferencias dañadas"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Preferencias dañadas"));
        ASSERT_TRUE(preferences.damage());
        const QString copy = preferences.damage()->copy;
        // The copy lies in the same directory as the settings file and holds the same bytes as
        // were written there.
        EXPECT_EQ(QFileInfo(copy).path(), dir.path());
        EXPECT_EQ(dir.read(QFileInfo(copy).fileName()), testCase.content);
        EXPECT_EQ(box->informativeText(),
            QStringLiteral("No se podían leer los ajustes guardados. El archivo se ha guardado "
                           "aparte como «%1» y Kavlo empieza con los ajustes iniciales.")
                .arg(copy));
        // The path is the user's: shown as written, never read as markup.
        const auto *detail = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        // This label belongs to Qt's message box and is found by Qt's internal object name, so the
        // lookup is checked before use.
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->textFormat(), Qt::PlainText);
        box->close();
    }
}
