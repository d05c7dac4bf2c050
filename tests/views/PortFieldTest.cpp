// The one port field of the upload window and of the camera window: what it reads as a port,
// what it refuses and says about it, and the same keys typed into each window's field.

#include "support/TempDir.h"

#include "model/AppState.h"
#include "platform/keychain/Keychain.h"
#include "platform/prefs/Preferences.h"
#include "tether/CameraHub.h"
#include "tether/ui/CameraSheet.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadQueue.h"
#include "upload/UploadServer.h"
#include "upload/UploadSheetModel.h"
#include "upload/UploadStore.h"
#include "upload/ui/UploadSheet.h"
#include "upload/ui/UploadSheetForm.h"
#include "views/common/PortField.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// One table of typed texts, each with the port and message it should leave, is checked three
// times: against PortField's own functions, and with real key presses in the upload window and in
// the camera window. PortWindow hides the differences between the two windows behind functions
// that read and set the port, so that check can treat them alike. For each case, type first puts
// the port back to 990, then types the text and leaves the field with Tab. A refused text must
// therefore bring back 990 and show its message, while an accepted one changes the port and hides
// the message.
QString rule()
{
    return QStringLiteral("escribe un número del 1 al 65535, solo con cifras.");
}

// What a text typed over the port 990 leaves: the port and the message.
struct Typed
{
    QString text;
    // Empty when the text is refused; the window then keeps the port it had.
    std::optional<int> port;
    QString message;
};

QList<Typed> typedCases()
{
    const auto refused = [](const QString &text) -> QString {
        return QStringLiteral("«") + text + QStringLiteral("» no es un puerto: ") + rule();
    };
    // Separators and signs are refused, not skipped: "2.121" does not become 2121. A leading space
    // and a leading zero are accepted, so " 21" and "021" both give 21. 0 and 65536 lie just
    // outside the range, and an empty text has a message of its own.
    return {
        { QStringLiteral("2121"), 2121, QString() },
        { QStringLiteral("2.121"), std::nullopt, refused(QStringLiteral("2.121")) },
        { QStringLiteral("2,121"), std::nullopt, refused(QStringLiteral("2,121")) },
        { QStringLiteral(" 21"), 21, QString() },
        { QStringLiteral("0"), std::nullopt, refused(QStringLiteral("0")) },
        { QStringLiteral("65536"), std::nullopt, refused(QStringLiteral("65536")) },
        { QString(), std::nullopt, QStringLiteral("Falta el puerto: ") + rule() },
        { QStringLiteral("abc"), std::nullopt, refused(QStringLiteral("abc")) },
        { QStringLiteral("65535"), 65535, QString() },
        { QStringLiteral("021"), 21, QString() },
        { QStringLiteral("-21"), std::nullopt, refused(QStringLiteral("-21")) },
        { QStringLiteral("+21"), std::nullopt, refused(QStringLiteral("+21")) },
    };
}

// A window holding a port field: its field, the port it holds, and a way to set that port
// from elsewhere.
struct PortWindow
{
    QString name;
    // Not owned: the dialog lives in the test, and must outlive this struct and the functions that
    // it holds.
    QWidget *window;
    QLineEdit *field;
    std::function<qint64()> port;
    std::function<void(qint64)> setPort;
};

class PortFieldTest : public ::testing::Test
{
protected:
    // Passwords stored during the tests go to memory instead of the system's keychain.
    void SetUp() override { Keychain::setStore(std::make_shared<MemoryKeychainStore>()); }

    // Types `text` over the whole field, focused as the user's would be, then Tab to the next
    // control.
    static void type(PortWindow &window, const QString &text)
    {
        // The port is changed while the field has no focus, as a change from elsewhere would be,
        // and the field must follow it to 990 before anything is typed.
        window.field->clearFocus();
        window.setPort(990);
        ASSERT_EQ(window.field->text(), QStringLiteral("990"));
        // A widget has keyboard focus only in the active window, so the window is activated and
        // waited for before the field.
        window.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.window));
        window.field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.field->hasFocus(); }, 10000));
        window.field->selectAll();
        // keyClicks sends nothing for an empty text, which would leave the selected 990 in place;
        // Backspace deletes it.
        if (text.isEmpty())
            QTest::keyClick(window.field, Qt::Key_Backspace);
        else
            QTest::keyClicks(window.field, text);
        QTest::keyClick(window.field, Qt::Key_Tab);
        EXPECT_FALSE(window.field->hasFocus());
    }

    static void check(PortWindow &window)
    {
        for (const Typed &c : typedCases()) {
            SCOPED_TRACE(window.name.toStdString() + " «" + c.text.toStdString() + "»");
            type(window, c.text);
            const qint64 expected = c.port.value_or(990);
            // Also rewrites what was typed: after "021" the field shows 21, and after "abc" it
            // shows 990 again.
            EXPECT_EQ(window.port(), expected);
            // The field reads what it shows.
            EXPECT_EQ(window.field->text(), QString::number(expected));
            // The window shows the field's message, under or beside it.
            auto *message = window.window->findChild<QLabel *>(QStringLiteral("portMessage"));
            // Without the label the checks below would use a null pointer, so the case is recorded
            // as failed and the loop goes on.
            if (!message) {
                ADD_FAILURE() << "no message beside the field";
                continue;
            }
            EXPECT_EQ(message->text(), c.message);
            EXPECT_EQ(message->isVisibleTo(window.window), !c.message.isEmpty());
        }
    }

    // Declared first because the preferences and the store take their paths from it; members are
    // built in this order and destroyed in reverse.
    TempDir m_dir;
    Preferences m_prefs { m_dir.filePath(QStringLiteral("prefs.json")) };
    AppState m_state { m_prefs };
    UploadStore m_store { m_dir.filePath(QStringLiteral("envios.json")) };
};

} // namespace

TEST_F(PortFieldTest, ReadsOnlyAPlainNumberInRange)
{
    for (const Typed &c : typedCases()) {
        SCOPED_TRACE("«" + c.text.toStdString() + "»");
        EXPECT_EQ(PortField::read(c.text), c.port);
        EXPECT_EQ(PortField::refusal(c.text), c.message);
    }
    // Written without a thousands separator, which read would refuse. The range is not checked
    // here: 70000 comes out as it is.
    EXPECT_EQ(PortField::portText(2121), QStringLiteral("2121"));
    EXPECT_EQ(PortField::portText(70000), QStringLiteral("70000"));
}

TEST_F(PortFieldTest, TheUploadWindowsFieldTakesAndRefusesTheSame)
{
    UploadQueue queue(&m_store);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *sheet = new UploadSheet(m_state, &dialog, m_store, queue);
    layout->addWidget(sheet);
    // The form's port belongs to a server, so one must exist before typing; it is the one at index
    // 0 that both functions below use.
    sheet->model().addServer();
    UploadPasswords::shared().finishWrites();
    QCoreApplication::sendPostedEvents();
    dialog.show();
    PortWindow window { QStringLiteral("Subir"), &dialog, sheet->form()->portField(),
        [&] {
            // A second store opened on the same file, so the port compared is the one saved to
            // disk and not just the one in memory.
            return UploadStore(m_dir.filePath(QStringLiteral("envios.json"))).servers().at(0).port;
        },
        [&](qint64 port) { sheet->model().setFieldValue(0, &UploadServer::port, port); } };
    check(window);
}

TEST_F(PortFieldTest, TheCameraWindowsFieldTakesAndRefusesTheSame)
{
    CameraHub hub(m_prefs, &m_store);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *sheet = new CameraSheet(m_state, dialog, &hub, &m_store);
    layout->addWidget(sheet);
    dialog.show();
    // Here the port is read from and set on the hub itself, with no server involved.
    PortWindow window { QStringLiteral("Cámara"), &dialog, sheet->portField(),
        [&] { return hub.port(); }, [&](qint64 port) { hub.setPort(port); } };
    check(window);
}
