// USB reception through the camera hub over a fake camera: a download that finishes after
// reception was switched off, switching on again meanwhile, and ending the receptions at quit.

#include "platform/camera/FakeCameraBackend.h"
#include "support/TempDir.h"

#include "platform/prefs/Preferences.h"
#include "tether/CameraHub.h"
#include "tether/TetherController.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

constexpr int kHubWaitMs = 30000;
const QString kCameraReady
    = QStringLiteral("Canon EOS R5 lista: dispara y las imágenes irán llegando.");
const QString kLookingForCamera
    = QStringLiteral("Buscando la cámara… Conéctala por USB y enciéndela.");

// Holds every download until the test lets them go (at the latest after kHubWaitMs, so that a
// hub that waits for its controller on the main thread fails the test instead of hanging it).
class DownloadGate
{
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_held;
        m_changed.wait_for(lock, std::chrono::milliseconds(kHubWaitMs), [this] { return m_open; });
    }
    int held() const
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_open = false;
};

// A fake camera's backend whose downloads wait at the gate first.
class GatedBackend final : public CameraBackend
{
public:
    GatedBackend(const std::shared_ptr<FakeCamera> &camera, std::shared_ptr<DownloadGate> gate)
        : m_camera({ camera })
        , m_gate(std::move(gate))
    { }

    QList<CameraDevice> autodetect() override { return m_camera.autodetect(); }
    CameraResult open(const CameraDevice &device) override { return m_camera.open(device); }
    CameraEvent waitForEvent(int timeoutMs) override { return m_camera.waitForEvent(timeoutMs); }
    CameraResult getFile(const QString &folder, const QString &name, const QString &path) override
    {
        m_gate->pass();
        return m_camera.getFile(folder, name, path);
    }
    void close() override { m_camera.close(); }

private:
    FakeCameraBackend m_camera;
    const std::shared_ptr<DownloadGate> m_gate;
};

class CameraHubUsbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_destination = m_dir.mkdir(QStringLiteral("llegadas"));
        m_camera->plugIn();
        m_hub.setTetherFactory([this](const QString &destination) {
            return std::make_unique<TetherController>(
                destination,
                [camera = m_camera, gate = m_gate](
                    std::function<bool()>) -> std::unique_ptr<CameraBackend> {
                    return std::make_unique<GatedBackend>(camera, gate);
                },
                5);
        });
        m_hub.setDestination(m_destination);
    }
    // Whatever a failed check left waiting goes on, so that the hub can end its controllers.
    void TearDown() override { m_gate->open(); }

    bool waitForStatus(const QString &text)
    {
        return QTest::qWaitFor([&] { return m_hub.usbStatus() == text; }, kHubWaitMs);
    }
    // Switches USB reception on and shoots `name` once the camera is ready; true when its
    // download is then held at the gate.
    bool shootHeld(const QString &name)
    {
        m_hub.setUsbOn(true);
        if (!waitForStatus(kCameraReady))
            return false;
        m_camera->shoot(QStringLiteral("/DCIM/100CANON"), name, name.toUtf8());
        return QTest::qWaitFor([&] { return m_gate->held() == 1; }, kHubWaitMs);
    }
    QStringList files() const { return QDir(m_destination).entryList(QDir::Files, QDir::Name); }

    TempDir m_dir;
    QString m_destination;
    Preferences m_prefs { m_dir.filePath(QStringLiteral("prefs.json")) };
    std::shared_ptr<FakeCamera> m_camera
        = std::make_shared<FakeCamera>(QStringLiteral("Canon EOS R5"));
    std::shared_ptr<DownloadGate> m_gate = std::make_shared<DownloadGate>();
    CameraHub m_hub { m_prefs };
};

TEST_F(CameraHubUsbTest, ADownloadThatFinishesAfterSwitchingOffIsCountedAndNothingElseArrives)
{
    const struct
    {
        const char *title;
        bool fails;
    } cases[] = { { "download finishes", false }, { "download fails", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        m_gate = std::make_shared<DownloadGate>();
        const qint64 before = m_hub.received();
        const QString name = QStringLiteral("IMG_%1.JPG").arg(before + 1);
        if (c.fails)
            m_camera->setFileResult(name, { CameraResult::Kind::failed, QStringLiteral("I/O") });
        ASSERT_TRUE(shootHeld(name));

        QSignalSpy ended(m_hub.tether(), &QObject::destroyed);
        m_hub.setUsbOn(false);
        EXPECT_FALSE(m_hub.usbOn());
        EXPECT_EQ(m_hub.usbStatus(), QString());
        EXPECT_EQ(m_hub.tether(), nullptr);
        // Announced after the switch: not fetched.
        m_camera->shoot(QStringLiteral("/DCIM/100CANON"), QStringLiteral("LATE.JPG"), "late");
        m_gate->open();
        // The stopped controller goes once its worker has ended.
        ASSERT_TRUE(ended.wait(kHubWaitMs));

        EXPECT_EQ(m_hub.received(), before + (c.fails ? 0 : 1));
        if (!c.fails) {
            EXPECT_EQ(m_hub.lastName(), name);
            EXPECT_TRUE(files().contains(name));
        }
        EXPECT_FALSE(files().contains(QStringLiteral("LATE.JPG")));
        EXPECT_FALSE(m_camera->downloaded().contains(QStringLiteral("LATE.JPG")));
        EXPECT_FALSE(m_camera->isSessionOpen());
        // Neither its failure nor anything else of it is shown.
        EXPECT_FALSE(m_hub.usbOn());
        EXPECT_EQ(m_hub.usbStatus(), QString());
    }
}

TEST_F(CameraHubUsbTest, SwitchingOnAgainWaitsForTheStoppedControllerToLetTheCameraGo)
{
    ASSERT_TRUE(shootHeld(QStringLiteral("IMG_1.JPG")));
    TetherController *stopped = m_hub.tether();
    QSignalSpy ended(stopped, &QObject::destroyed);
    m_hub.setUsbOn(false);
    m_hub.setUsbOn(true);
    EXPECT_TRUE(m_hub.usbOn());
    EXPECT_EQ(m_hub.usbStatus(), kLookingForCamera);
    ASSERT_NE(m_hub.tether(), nullptr);
    EXPECT_NE(m_hub.tether(), stopped);
    // The new controller does not look for the camera while the old one holds its session.
    EXPECT_EQ(m_camera->openCount(), 1);
    // Switched off before it started, and on again: the newest is the one that takes the camera.
    m_hub.setUsbOn(false);
    m_hub.setUsbOn(true);
    EXPECT_EQ(m_camera->openCount(), 1);

    m_gate->open();
    ASSERT_TRUE(ended.wait(kHubWaitMs));
    ASSERT_TRUE(waitForStatus(kCameraReady));
    EXPECT_EQ(m_camera->openCount(), 2);
    EXPECT_EQ(m_hub.received(), 1);
    EXPECT_EQ(m_hub.lastName(), QStringLiteral("IMG_1.JPG"));

    QSignalSpy received(&m_hub, &CameraHub::receivedChanged);
    m_camera->shoot(QStringLiteral("/DCIM/100CANON"), QStringLiteral("IMG_2.JPG"), "two");
    ASSERT_TRUE(received.wait(kHubWaitMs));
    EXPECT_EQ(m_hub.received(), 2);
    EXPECT_EQ(m_hub.lastName(), QStringLiteral("IMG_2.JPG"));
}

TEST_F(CameraHubUsbTest, EndingTheReceptionsClosesTheCameraSessionBeforeReturning)
{
    for (const bool switchedOffFirst : { false, true }) {
        SCOPED_TRACE(switchedOffFirst ? "switched off first" : "running");
        m_hub.setUsbOn(true);
        ASSERT_TRUE(waitForStatus(kCameraReady));
        ASSERT_TRUE(m_camera->isSessionOpen());
        if (switchedOffFirst)
            m_hub.setUsbOn(false);
        m_hub.endReceptions();
        EXPECT_FALSE(m_camera->isSessionOpen());
        EXPECT_FALSE(m_hub.usbOn());
        EXPECT_EQ(m_hub.tether(), nullptr);
    }
}

} // namespace

// No camera on the cable: the hub's status stops saying it is looking and says none is found,
// with what to check; once one is plugged in, it is taken.
TEST_F(CameraHubUsbTest, NoCameraFoundIsSaidInsteadOfSearchingForEver)
{
    m_camera->unplug();
    m_hub.setTetherFactory([this](const QString &destination) {
        auto controller = std::make_unique<TetherController>(
            destination,
            [camera = m_camera, gate = m_gate](
                std::function<bool()>) -> std::unique_ptr<CameraBackend> {
                return std::make_unique<GatedBackend>(camera, gate);
            },
            5);
        controller->setNotFoundAfter(50);
        return controller;
    });
    m_hub.setUsbOn(true);
    EXPECT_EQ(m_hub.usbStatus(), kLookingForCamera);
    ASSERT_TRUE(waitForStatus(QStringLiteral(
        "No se encuentra ninguna cámara por USB. Comprueba que está encendida, conectada y en "
        "modo PTP/MTP (se sigue buscando).")));
    EXPECT_TRUE(m_hub.usbOn());
    m_camera->plugIn();
    EXPECT_TRUE(waitForStatus(kCameraReady));
}
