// The camera window and the camera pill of the top bar, over a hub and upload servers of their
// own: what they show, what they lock, and what they change.

#include "support/TempDir.h"
#include "support/Tools.h"
#include "tether/TetherTestHelpers.h"

#include "model/AppState.h"
#include "model/SheetKind.h"
#include "platform/prefs/Preferences.h"
#include "tether/CameraHub.h"
#include "tether/ui/CameraPill.h"
#include "tether/ui/CameraSheet.h"
#include "upload/UploadStore.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/PortField.h"
#include "views/common/SymbolDrawing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the camera window and the pill against one hub, upload store and application state whose
// files lie in a temporary folder. The tests click the widgets or call the hub directly, then
// compare both sides: the texts and enabled states shown, and the hub, preferences or open folder
// behind them. Each test makes its window itself, because the open folder, the stored settings and
// the servers have to be in place before it is made. Reception is switched off again after each
// test.
class CameraSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder names matter: "A" is what the window shows as the destination's name and what
        // the pill's tooltip quotes.
        m_a = m_dir.mkdir(QStringLiteral("A"));
        m_b = m_dir.mkdir(QStringLiteral("B"));
        // A port that is free at this moment, so that switching the wifi on does not depend on the
        // usual port being unoccupied on this machine.
        m_hub.setPort(TetherTest::freePort());
    }

    void TearDown() override
    {
        // Runs before the members are destroyed, so reception ends while the preferences, the
        // store and the folders still exist.
        m_hub.setUsbOn(false);
        m_hub.setWifiOn(false);
    }

    bool open(const QString &folder)
    {
        // The wait counts only signals that come after it starts. A load that reported back inside
        // goToFolder() would go unseen, and this would return false after 20 seconds.
        QSignalSpy loaded(&m_state, &AppState::folderLoaded);
        m_state.goToFolder(folder, false, false);
        return loaded.wait(20000);
    }

    std::unique_ptr<CameraSheet> makeSheet()
    {
        return std::make_unique<CameraSheet>(m_state, m_dialog, &m_hub, &m_store);
    }

    // The order of these members is needed: the files lie in the folder, the state and the hub are
    // built on the preferences, and the hub on the store too. They are destroyed in reverse, so
    // the hub goes before what it uses and the folder goes last.
    TempDir m_dir;
    QString m_a;
    QString m_b;
    Preferences m_prefs { m_dir.filePath(QStringLiteral("prefs.json")) };
    AppState m_state { m_prefs };
    UploadStore m_store { m_dir.filePath(QStringLiteral("envios.json")) };
    CameraHub m_hub { m_prefs, &m_store };
    QDialog m_dialog;
};

TEST_F(CameraSheetTest, TheAddressesShown)
{
    const auto sheet = makeSheet();
    const struct
    {
        QStringList addresses;
        QString server;
        // Without a value the second line and its label must both be hidden, not merely empty.
        std::optional<QString> also;
    } cases[] = {
        { {}, QStringLiteral("Sin red"), std::nullopt },
        { { QStringLiteral("192.168.1.5") }, QStringLiteral("192.168.1.5"), std::nullopt },
        { { QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.2"),
              QStringLiteral("172.17.0.1") },
            QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.2 · 172.17.0.1") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        sheet->setAddresses(c.addresses);
        EXPECT_EQ(sheet->serverText()->text(), c.server);
        // The dialog is not shown in this test, so isVisible() would be false for every widget in
        // it; isHidden() tells whether this one was hidden itself.
        EXPECT_EQ(!sheet->alsoText()->isHidden(), c.also.has_value());
        EXPECT_EQ(!sheet->alsoLabel()->isHidden(), c.also.has_value());
        if (c.also) {
            EXPECT_EQ(sheet->alsoText()->text(), *c.also);
        }
    }
    EXPECT_EQ(sheet->passwordText()->text(), m_hub.password());
    EXPECT_TRUE(sheet->renewedWarning()->isHidden());
}

TEST_F(CameraSheetTest, TheCounterAppearsWithTheFirstArrival)
{
    const auto sheet = makeSheet();
    EXPECT_TRUE(sheet->counterBox()->isHidden());
    // Neither path exists on disk, so the counter goes by the reported name alone. The .xmp is not
    // counted and leaves the box hidden; the CR3 after it is the first to count.
    m_hub.handleArrival(m_a + QStringLiteral("/IMG_1.xmp"));
    EXPECT_TRUE(sheet->counterBox()->isHidden());
    m_hub.handleArrival(m_a + QStringLiteral("/IMG_1.CR3"));
    EXPECT_FALSE(sheet->counterBox()->isHidden());
    EXPECT_EQ(sheet->counterText()->text(), QStringLiteral("1 recibidas"));
    EXPECT_EQ(sheet->lastNameText()->text(), QStringLiteral("IMG_1.CR3"));
}

// A camera that sends a file again whose copy is already in the folder (a retry, a second
// "send all") gets that copy named back: the header counts the files, not the sendings.
TEST_F(CameraSheetTest, TheCounterCountsAFileSentTwiceOnce)
{
    if (!hasTool(QStringLiteral("curl")))
        GTEST_SKIP() << "curl is not installed";
    const auto sheet = makeSheet();
    // The destination comes before the switch, because the hub does not turn on without one.
    m_hub.setDestination(m_a);
    QSignalSpy status(&m_hub, &CameraHub::wifiStatusChanged);
    m_hub.setWifiOn(true, &m_state);
    // The sending starts only once the hub says that it waits for the camera; before that curl
    // might find nobody listening.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return m_hub.wifiStatus() == QStringLiteral("Esperando a la cámara…"); }, 20000))
        << m_hub.wifiStatus().toStdString();
    const auto send = [this](const QString &file, const QString &name) {
        // The receiver's port is the one listenerPort() derives from the hub's setting, so the
        // address is built from that and not from the setting itself.
        const QString url = QStringLiteral("ftp://%1:%2@127.0.0.1:%3/%4")
                                .arg(CameraHub::user(), m_hub.password())
                                .arg(CameraHub::listenerPort(m_hub.port()))
                                .arg(name);
        // curl's -T uploads the local file under the last part of the address, which lets the same
        // bytes go out under one name twice and other bytes under the same name. The time limit
        // ends a transfer that hangs.
        const ToolResult result = runTool(QStringLiteral("curl"),
            { QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("30"),
                QStringLiteral("-T"), file, url });
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    };
    const QString photo = fixturePath(QStringLiteral("exiftool/Canon.jpg"));
    const QString other = fixturePath(QStringLiteral("exiftool/Nikon.jpg"));
    // Four sendings leave three files: the first makes IMG_1.JPG, the second finds its own bytes
    // there and adds nothing, the third becomes IMG_1-2.JPG, and the fourth is new by name.
    send(photo, QStringLiteral("IMG_1.JPG"));
    send(photo, QStringLiteral("IMG_1.JPG"));
    // Other bytes under the same name are another file, and so is the next one.
    send(other, QStringLiteral("IMG_1.JPG"));
    send(other, QStringLiteral("IMG_2.JPG"));
    // The receiver's reports arrive in order: once the last one is in, so are the others.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return m_hub.lastName() == QStringLiteral("IMG_2.JPG"); }, 20000));
    EXPECT_EQ(TetherTest::entries(m_a), (QStringList { "IMG_1-2.JPG", "IMG_1.JPG", "IMG_2.JPG" }));
    EXPECT_EQ(m_hub.received(), 3);
    EXPECT_EQ(sheet->counterText()->text(), QStringLiteral("3 recibidas"));
}

// The cable alone locks the choice of folder and leaves the port and the password free; the wifi,
// which works with those two, locks them as well.
TEST_F(CameraSheetTest, ReceptionLocksTheSettingsItDependsOn)
{
    // The open folder becomes the destination when the window is made, and without a destination
    // the switches below would spring back.
    ASSERT_TRUE(open(m_a));
    const auto sheet = makeSheet();
    const QString idle = QStringLiteral("Activa el cable o la wifi para empezar.");
    const QString busy = QStringLiteral("Puedes cerrar esta ventana: Kavlo sigue recibiendo.");
    EXPECT_EQ(sheet->footerText()->text(), idle);
    EXPECT_TRUE(sheet->chooseButton()->isEnabled());

    sheet->usbSwitch()->click();
    EXPECT_TRUE(m_hub.usbOn());
    EXPECT_TRUE(sheet->usbSwitch()->isChecked());
    EXPECT_EQ(sheet->usbStatusText()->text(),
        QStringLiteral("Buscando la cámara… Conéctala por USB y enciéndela."));
    EXPECT_EQ(sheet->footerText()->text(), busy);
    EXPECT_FALSE(sheet->chooseButton()->isEnabled());
    EXPECT_TRUE(sheet->portField()->isEnabled());
    EXPECT_TRUE(sheet->otherPasswordButton()->isEnabled());

    sheet->wifiSwitch()->click();
    EXPECT_TRUE(m_hub.wifiOn());
    EXPECT_FALSE(sheet->portField()->isEnabled());
    EXPECT_FALSE(sheet->otherPasswordButton()->isEnabled());

    // Both ways of receiving go off before the checks, as the idle footer and the free folder
    // button belong to neither being on.
    sheet->usbSwitch()->click();
    sheet->wifiSwitch()->click();
    EXPECT_FALSE(m_hub.usbOn());
    EXPECT_FALSE(m_hub.wifiOn());
    EXPECT_TRUE(sheet->usbStatusText()->isHidden());
    EXPECT_EQ(sheet->footerText()->text(), idle);
    EXPECT_TRUE(sheet->chooseButton()->isEnabled());
    EXPECT_TRUE(sheet->portField()->isEnabled());
}

TEST_F(CameraSheetTest, ARefusedSwitchSpringsBack)
{
    const auto sheet = makeSheet();
    // No folder was opened and none was set, so the hub has nowhere to put a photo and refuses
    // both switches.
    ASSERT_EQ(m_hub.destination(), std::nullopt);
    EXPECT_EQ(sheet->folderName()->text(), QStringLiteral("Ninguna"));
    EXPECT_TRUE(sheet->openFolderButton()->isHidden());
    for (QCheckBox *toggle : { sheet->usbSwitch(), sheet->wifiSwitch() }) {
        SCOPED_TRACE(toggle->text().toStdString());
        // click() checks the box before the window's answer to it can take effect, so an unchecked
        // box afterwards shows that the window put it back.
        toggle->click();
        EXPECT_FALSE(toggle->isChecked());
    }
    EXPECT_EQ(sheet->usbStatusText()->text(), QStringLiteral("Elige antes la carpeta"));
    EXPECT_EQ(sheet->wifiStatusText()->text(), QStringLiteral("Elige antes la carpeta"));
    EXPECT_FALSE(m_hub.usbOn());
    EXPECT_FALSE(m_hub.wifiOn());
}

TEST_F(CameraSheetTest, TheDestinationFollowsTheOpenFolderOnlyWhileIdle)
{
    // No folder open: the earlier destination stays.
    m_hub.setDestination(m_b);
    // Destroyed at once: making the window is the step that could have changed the destination.
    makeSheet();
    EXPECT_EQ(m_hub.destination(), m_b);

    ASSERT_TRUE(open(m_a));
    {
        const auto sheet = makeSheet();
        EXPECT_EQ(m_hub.destination(), m_a);
        EXPECT_EQ(sheet->folderName()->text(), QStringLiteral("A"));
        EXPECT_TRUE(sheet->openFolderButton()->isHidden());
    }

    // The order sets up the case: the destination is B, then reception starts, and only then is a
    // window made while A is the open folder. A running reception must keep B.
    m_hub.setDestination(m_b);
    m_hub.setUsbOn(true);
    const auto sheet = makeSheet();
    EXPECT_EQ(m_hub.destination(), m_b);
    // The button opens the destination, so it is offered here, where B is the destination and A is
    // open, and hidden when the two are the same or there is no destination.
    EXPECT_FALSE(sheet->openFolderButton()->isHidden());
    m_hub.setUsbOn(false);

    // The same folder written another way is the open one.
    m_hub.setDestination(m_a + QStringLiteral("/../A/."));
    EXPECT_TRUE(sheet->openFolderButton()->isHidden());

    m_hub.setDestination(m_b);
    QSignalSpy loaded(&m_state, &AppState::folderLoaded);
    sheet->openFolderButton()->click();
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(m_state.folder(), m_b);
    EXPECT_TRUE(sheet->openFolderButton()->isHidden());
}

TEST_F(CameraSheetTest, TheFolderPanelSetsTheDestinationAndOpensIt)
{
    m_dialog.show();
    const auto sheet = makeSheet();
    sheet->chooseButton()->click();
    // The panel may be deleted once it is closed, and a QPointer then turns null instead of
    // dangling. The second click therefore fetches the panel again.
    QPointer<QFileDialog> panel = sheet->folderPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    panel->reject();
    EXPECT_EQ(m_hub.destination(), std::nullopt);
    EXPECT_EQ(m_state.folder(), std::nullopt);

    sheet->chooseButton()->click();
    panel = sheet->folderPanel();
    ASSERT_TRUE(panel);
    QSignalSpy loaded(&m_state, &AppState::folderLoaded);
    // Emitting the signal by hand stands for a choice in the panel but does not close it, hence
    // the reject() at the end. The destination changes within the call, while the folder opens
    // later.
    Q_EMIT panel->fileSelected(m_b);
    EXPECT_EQ(m_hub.destination(), m_b);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(m_state.folder(), m_b);
    panel->reject();
}

TEST_F(CameraSheetTest, TheServerChoiceIsSavedAtOnce)
{
    UploadServer prensa;
    prensa.name = QStringLiteral("Prensa");
    UploadServer archivo;
    archivo.name = QStringLiteral("Archivo");
    m_store.setServers({ prensa });
    const auto sheet = makeSheet();
    QComboBox *picker = sheet->serverPicker();
    // The first entry sends nowhere, so a server's place in the list is one more than its place in
    // the store.
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("No enviar"));
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("cam.autoServer")));

    // The list follows the store.
    m_store.setServers({ prensa, archivo });
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(2), QStringLiteral("Archivo"));

    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it.
    picker->setCurrentIndex(2);
    Q_EMIT picker->activated(2);
    EXPECT_EQ(m_hub.autoServer(), archivo.id);
    EXPECT_EQ(m_prefs.string(QStringLiteral("cam.autoServer")), UploadIds::text(archivo.id));
    picker->setCurrentIndex(0);
    Q_EMIT picker->activated(0);
    // Sending nowhere is stored as the absence of the key, not as an empty value.
    EXPECT_EQ(m_hub.autoServer(), std::nullopt);
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("cam.autoServer")));
}

TEST_F(CameraSheetTest, ThePortIsTakenAsTypedAndSavedOnClosing)
{
    const auto sheet = makeSheet();
    QLineEdit *port = sheet->portField();
    EXPECT_EQ(port->text(), QString::number(m_hub.port()));
    const struct
    {
        QString typed;
        // The port the hub must hold after the entry. The cases run on one window, so a refused
        // entry leaves the port of the case before it: 2121 until 1234 is typed.
        qint64 port;
    } cases[] = {
        { QStringLiteral("2121"), 2121 },
        { QStringLiteral("70000"), 2121 }, // beyond the last port: refused
        { QStringLiteral("2.121"), 2121 }, // no group separators
        { QStringLiteral("puerto"), 2121 },
        { QStringLiteral(" 0 "), 2121 },
        { QStringLiteral(" 1234 "), 1234 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        port->setText(c.typed);
        // setText() does not emit this signal, which is the moment the window takes the text. A
        // refused text must also be replaced in the field by the port in force.
        Q_EMIT port->editingFinished();
        EXPECT_EQ(m_hub.port(), c.port);
        EXPECT_EQ(port->text(), QString::number(c.port));
    }
    // The hub already has the new port, but the preferences get it only when the window closes.
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("cam.ftpPort")));

    m_dialog.show();
    // Escape on a dialog ends in reject() too, so leaving that way must save the port rather than
    // drop it.
    m_dialog.reject();
    EXPECT_EQ(m_prefs.integer(QStringLiteral("cam.ftpPort")), 1234);
}

TEST_F(CameraSheetTest, FollowingTheNewestIsAStoredSetting)
{
    m_prefs.setValue(QStringLiteral("followNew"), true);
    const auto sheet = makeSheet();
    EXPECT_TRUE(sheet->followSwitch()->isChecked());
    sheet->followSwitch()->click();
    EXPECT_EQ(m_prefs.boolValue(QStringLiteral("followNew")), false);
}

// The header's camera stands at 22 points, beside a title at 17: on the screen that is more
// pixels than points.
TEST_F(CameraSheetTest, TheHeaderSymbolStandsAtItsPointSize)
{
    const auto sheet = makeSheet();
    const auto *mark = sheet->findChild<QLabel *>(QStringLiteral("headerSymbol"));
    ASSERT_NE(mark, nullptr);
    // pixels() turns points into pixels, and deviceIndependentSize() takes the screen's scale out
    // of the pixmap again, so the comparison holds on a scaled screen too.
    const int side = SymbolDrawing::pixels(22);
    EXPECT_EQ(mark->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
}

// The header's counter at 13 points semibold, over the latest name in the caption font.
TEST_F(CameraSheetTest, TheCounterLinesStandAtTheirSizes)
{
    const auto sheet = makeSheet();
    // An arrival fills both lines, which have nothing to show before it.
    m_hub.handleArrival(m_a + QStringLiteral("/IMG_1.CR3"));
    const struct
    {
        const char *line;
        const QLabel *label;
        qreal points;
        QFont::Weight weight;
    } cases[] = {
        { "counter", sheet->counterText(), 13, QFont::DemiBold },
        { "last name", sheet->lastNameText(), captionFont(QApplication::font()).pointSizeF(),
            QApplication::font().weight() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.label->font().family(), QApplication::font().family());
        // The counter's 13 points are fixed, while the caption's size is worked out from the
        // application font and so differs between desktops.
        EXPECT_EQ(c.label->font().pointSizeF(), c.points);
        EXPECT_EQ(c.label->font().weight(), c.weight);
    }
}

TEST_F(CameraSheetTest, ThePillShowsReceptionAndOpensTheWindow)
{
    m_hub.setDestination(m_a);
    QWidget bar;
    CameraPill pill(m_state, &m_hub, &bar);
    EXPECT_TRUE(pill.isHidden());

    const struct
    {
        // With both ways on, the cable's camera symbol wins over the wifi's.
        bool usb;
        bool wifi;
        const char *symbol;
    } cases[] = {
        { false, true, "wifi" },
        { true, false, "camera.fill" },
        { true, true, "camera.fill" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.symbol);
        // The cable is set before the wifi, so on the way from the first case to the second both
        // are on for a moment and reception does not stop in between.
        m_hub.setUsbOn(c.usb);
        m_hub.setWifiOn(c.wifi);
        EXPECT_FALSE(pill.isHidden());
        EXPECT_EQ(pill.symbol(), QString::fromLatin1(c.symbol));
    }
    EXPECT_EQ(pill.toolTip(), PlainText::toolTip(QStringLiteral("Recibiendo de la cámara en «A»")));
    EXPECT_NEAR(pill.fillColor().alphaF(), 0.08, 0.001);

    // A click must not replace a window that is already open; once none is, the same click opens
    // the camera window.
    m_state.setActiveSheet(SheetKind::export_);
    pill.click();
    EXPECT_EQ(m_state.activeSheet(), SheetKind::export_);
    m_state.setActiveSheet(std::nullopt);
    pill.click();
    EXPECT_EQ(m_state.activeSheet(), SheetKind::camera);

    // The wifi is still on after this, and one way of receiving is enough to keep the pill.
    m_hub.setUsbOn(false);
    EXPECT_FALSE(pill.isHidden());
    m_hub.setWifiOn(false);
    EXPECT_TRUE(pill.isHidden());
}

TEST_F(CameraSheetTest, ThePillsSymbolIsAsTallAsItsCount)
{
    m_hub.setDestination(m_a);
    CameraPill pill(m_state, &m_hub);
    m_hub.setUsbOn(true);
    ASSERT_FALSE(pill.isHidden());
    // Measured with the pill's own font family at the count's size and weight, so the expected
    // width follows whatever font the desktop has.
    QFont count = pill.font();
    count.setPointSizeF(12);
    count.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(count);
    // With a symbol of 16 pixels and a zero 9 wide, the width is 10 + 7 + 6 + 16 + 6 + 9 + 10 =
    // 64. The height follows the taller of symbol and text.
    const int symbol = SymbolDrawing::pixels(12);
    // Padded 10 at the sides and 6 above and below: the 7-point dot, the symbol and the count
    // (0, shown all the same), 6 apart.
    EXPECT_EQ(pill.sizeHint().width(),
        10 + 7 + 6 + symbol + 6 + metrics.horizontalAdvance(QStringLiteral("0")) + 10);
    EXPECT_EQ(pill.sizeHint().height(), std::max(symbol, metrics.height()) + 2 * 6);
}

} // namespace
