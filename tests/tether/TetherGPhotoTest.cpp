// Cable reception through the real camera library on a machine with no camera attached: the
// library answers, and the controller starts and stops promptly.

#include "platform/camera/GPhotoCameraBackend.h"
#include "support/TempDir.h"
#include "tether/TetherController.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The real backend, counting the looks for a camera.
class CountingBackend final : public CameraBackend
{
public:
    // Hands the stop check to the real backend but keeps only a reference to the counter, so the
    // counter must outlive this object.
    CountingBackend(std::function<bool()> stopping, std::atomic<int> &looks)
        : m_real(std::move(stopping))
        , m_looks(looks)
    { }

    QList<CameraDevice> autodetect() override
    {
        // The count rises only once the library has answered, so whoever sees 1 knows that a whole
        // look has ended, not just begun.
        const QList<CameraDevice> found = m_real.autodetect();
        ++m_looks;
        return found;
    }
    CameraResult open(const CameraDevice &device) override { return m_real.open(device); }
    CameraEvent waitForEvent(int timeoutMs) override { return m_real.waitForEvent(timeoutMs); }
    CameraResult getFile(const QString &folder, const QString &name, const QString &path) override
    {
        return m_real.getFile(folder, name, path);
    }
    void close() override { m_real.close(); }

private:
    GPhotoCameraBackend m_real;
    std::atomic<int> &m_looks;
};

TEST(TetherGPhoto, BusyOrDeniedCamerasAreRestrictedOtherFailuresCarryTheLibrarysText)
{
    using Kind = CameraResult::Kind;
    struct Case
    {
        int code;
        const char *messages;
        Kind kind;
        const char *description;
    };
    // Codes 0 and 1 both succeed with an empty description. Code -1 is decided by the messages:
    // the access denied text counts in capitals or lower case, and on a later line too. The
    // description still comes from the code alone, so the restricted and the failed -1 both read
    // "Unspecified error".
    const Case cases[] = {
        { 0, "", Kind::ok, "" },
        { 1, "", Kind::ok, "" },
        { -110, "", Kind::restricted, "I/O in progress" },
        { -1, "PTP Access Denied", Kind::restricted, "Unspecified error" },
        { -1, "first\nptp access denied", Kind::restricted, "Unspecified error" },
        { -1, "PTP General Error", Kind::failed, "Unspecified error" },
        { -53, "", Kind::failed, "Could not claim the USB device" },
        { -7, "", Kind::failed, "I/O problem" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const CameraResult result
            = GPhotoCameraBackend::resultOf(c.code, QString::fromUtf8(c.messages));
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.description, QString::fromUtf8(c.description));
    }
}

TEST(TetherGPhoto, OpeningAMissingPortFailsWithTheLibrarysText)
{
    GPhotoCameraBackend backend;
    // USB device numbers end at 127, so nothing can be attached at 999 whatever the machine has
    // plugged in.
    const CameraResult result
        = backend.open({ QStringLiteral("Canon EOS R5"), QStringLiteral("usb:999,999") });
    EXPECT_EQ(result.kind, CameraResult::Kind::failed);
    EXPECT_FALSE(result.description.isEmpty());

    // Without a session nothing is waited for or written.
    EXPECT_EQ(backend.waitForEvent(10).kind, CameraEvent::Kind::failed);
    TempDir dir;
    // The target already holds bytes, so a getFile that emptied or replaced it before failing
    // would show.
    const QString path = dir.write(QStringLiteral("x.part"), "kept");
    EXPECT_FALSE(backend.getFile(QStringLiteral("/DCIM"), QStringLiteral("x.jpg"), path));
    EXPECT_EQ(dir.read(QStringLiteral("x.part")), QByteArray("kept"));
}

TEST(TetherGPhoto, TheControllerStartsAndStopsPromptlyWithNoCamera)
{
    TempDir dir;
    // Declared before the controller and so destroyed after it, which keeps the backend's
    // reference valid even when an assertion below returns early.
    std::atomic<int> looks = 0;
    auto controller = std::make_unique<TetherController>(
        dir.path(),
        [&looks](std::function<bool()> stopping) -> std::unique_ptr<CameraBackend> {
            return std::make_unique<CountingBackend>(std::move(stopping), looks);
        },
        60000);
    QStringList statuses;
    // Connected before start(), so that a status sent while starting is caught too.
    QObject::connect(controller.get(), &TetherController::status,
        [&statuses](const QString &text) { statuses.append(text); });
    controller->start();
    ASSERT_TRUE(QTest::qWaitFor([&looks] { return looks > 0; }, 120000));

    // The worker now waits a minute before it looks again; stopping cuts that wait short.
    QElapsedTimer timer;
    timer.start();
    controller.reset();
    // Ten seconds is far below the 60000 ms given to the controller, so this fails if its
    // destruction sits out the wait.
    EXPECT_LT(timer.elapsed(), 10000);
    // Still 1 with the controller gone: being woken to stop does not lead to another look.
    EXPECT_EQ(looks, 1);
    EXPECT_TRUE(statuses.isEmpty()); // no camera here: nothing to say
}

} // namespace
