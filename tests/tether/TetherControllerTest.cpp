// Cable reception over a fake camera: which files are downloaded, under which names, the status
// texts, and a camera that goes away and comes back.

#include "platform/camera/FakeCameraBackend.h"
#include "support/TempDir.h"
#include "tether/TetherController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Upper limit for a condition wait, in milliseconds. QTest::qWaitFor returns as soon as its
// condition holds, so only a failing wait lasts the full 30 s.
constexpr int kWaitMs = 30000;
const QString kModel = QStringLiteral("Canon EOS R5");
// Statuses are compared as whole strings, so the model name written out here must stay equal to
// kModel, and so must the "Conectando con Canon EOS R5…" literals further down.
const QString kReady = QStringLiteral("Canon EOS R5 lista: dispara y las imágenes irán llegando.");
const QString kGone = QStringLiteral("Se ha desconectado la cámara. Buscando…");

// A controller over fake cameras, downloading into dir/dest, with what it reported.
struct Rig
{
    // Builds the controller, connects both signals and only then calls start(). Tests compare the
    // complete status list, so a text emitted before the connections existed would make them fail.
    // The lambdas hold this, so a Rig has to stay where it was constructed.
    explicit Rig(const QList<std::shared_ptr<FakeCamera>> &cameras)
        : destination(dir.mkdir(QStringLiteral("dest")))
        , controller(
              destination,
              [cameras](std::function<bool()>) -> std::unique_ptr<CameraBackend> {
                  // The backend gets the same shared FakeCamera objects the test holds. That is
                  // how plugIn(), shoot() or unplug() called by a test reach a controller that is
                  // already running.
                  return std::make_unique<FakeCameraBackend>(cameras);
              },
              5)
    {
        QObject::connect(&controller, &TetherController::status,
            [this](const QString &text) { statuses.append(text); });
        QObject::connect(&controller, &TetherController::fileArrived,
            [this](const QString &path) { arrived.append(path); });
        controller.start();
    }
    explicit Rig(const std::shared_ptr<FakeCamera> &camera)
        : Rig(QList<std::shared_ptr<FakeCamera>> { camera })
    { }

    // Counts exact matches since the rig was built, not since this call. A text already seen
    // satisfies the wait at once, so a test expecting it again must pass times = 2, as the replug
    // test does with kReady.
    bool waitForStatus(const QString &text, int times = 1)
    {
        return QTest::qWaitFor([&] { return statuses.count(text) >= times; }, kWaitMs);
    }
    // Takes the name the file is saved under, which can differ from the camera's: a shot called
    // IMG_0001.JPG may have to be awaited as IMG_0001-2.JPG.
    bool waitForArrival(const QString &name)
    {
        const QString path = destination + QLatin1Char('/') + name;
        return QTest::qWaitFor([&] { return arrived.contains(path); }, kWaitMs);
    }
    // Hidden entries are listed too, so a leftover partial file with a leading dot would also
    // break the exact comparisons. Order is by name: "IMG_0001-2.JPG" comes before "IMG_0001.JPG"
    // because '-' sorts before '.'.
    QStringList files() const
    {
        return QDir(destination).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // A file that can't be opened reads as empty, the same as an empty file. Tests therefore give
    // their shots non-empty contents, so that a missing file fails the comparison.
    QByteArray read(const QString &name) const
    {
        QFile file(destination + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declaration order matters. The destination is created inside dir, and the controller is
    // built from the destination. On destruction the controller goes first, while the lists its
    // signals append to and the folder it writes into still exist.
    TempDir dir;
    QString destination;
    QStringList statuses;
    QStringList arrived;
    TetherController controller;
};

// The camera is plugged in before any Rig exists, so the first search can already find it.
std::shared_ptr<FakeCamera> pluggedCamera(const QString &name = kModel)
{
    auto camera = std::make_shared<FakeCamera>(name);
    camera->plugIn();
    return camera;
}

TEST(TetherNames, SavedNameIsOneSafeComponent)
{
    struct Case
    {
        const char *cameraName;
        const char *expected; // nullptr: not downloaded
    };
    // The rows cover these rules: only the part after the last slash or backslash counts; leading
    // dots and surrounding spaces go; control characters, ':' and the direction override become
    // '_'; the extension decides, in any case. So "C:\DCIM\100\win.CR2" gives "win.CR2", while
    // "evil.jpg/" has nothing after its slash and gives no name.
    const Case cases[] = {
        { "IMG_0001.JPG", "IMG_0001.JPG" },
        { "DSC_0002.nef", "DSC_0002.nef" },
        { "../../etc/escape.jpg", "escape.jpg" },
        { "C:\\DCIM\\100\\win.CR2", "win.CR2" },
        { ".hidden.JPG", "hidden.JPG" },
        { "...dots.jpg", "dots.jpg" },
        { " . spaced.jpg ", "spaced.jpg" },
        { "a:b.jpg", "a_b.jpg" },
        { "tab\there.ARW", "tab_here.ARW" },
        { "nl\nx.jpg", "nl_x.jpg" },
        { "del\x7f.jpg", "del_.jpg" },
        { "rlo\xe2\x80\xaegpj.jpg", "rlo_gpj.jpg" }, // right-to-left override
        { "clip.MOV", "clip.MOV" },
        { "side.XMP", "side.XMP" },
        { "memo.WaV", "memo.WaV" },
        { "notes.txt", nullptr },
        { "song.MP3", nullptr },
        { "upload.tmp", nullptr },
        { "noextension", nullptr },
        { "..", nullptr },
        { "../", nullptr },
        { "", nullptr },
        { "evil.jpg/", nullptr },
        { "\xe2\x80\xaejpg.exe", nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cameraName);
        const std::optional<QString> name
            = TetherController::savedName(QString::fromUtf8(c.cameraName));
        if (!c.expected) {
            // The streamed text is evaluated only when the expectation fails, which is when name
            // holds a value, so the dereference is valid.
            EXPECT_FALSE(name.has_value()) << name->toStdString();
            continue;
        }
        // ASSERT rather than EXPECT, because the next line dereferences name. A failure here ends
        // the test and leaves the remaining rows unchecked.
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, QString::fromUtf8(c.expected));
    }
}

TEST(TetherFetch, FilesOnTheCardBeforeTheSessionAreNeverFetched)
{
    auto camera = std::make_shared<FakeCamera>(kModel);
    camera->addToCard(QStringLiteral("/DCIM/100CANON"), QStringLiteral("OLD_0001.CR3"), "old raw");
    camera->addToCard(QStringLiteral("/DCIM/100CANON"), QStringLiteral("OLD_0002.JPG"), "old jpg");
    camera->plugIn();
    Rig rig(camera);
    // The new shot has to wait for the ready status, since what is on the card before the session
    // counts as old and is not fetched.
    ASSERT_TRUE(rig.waitForStatus(kReady));
    camera->shoot(QStringLiteral("/DCIM/100CANON"), QStringLiteral("NEW_0003.CR3"), "new raw");
    ASSERT_TRUE(rig.waitForArrival(QStringLiteral("NEW_0003.CR3")));

    EXPECT_EQ(camera->downloaded(), QStringList { QStringLiteral("NEW_0003.CR3") });
    EXPECT_EQ(rig.files(), QStringList { QStringLiteral("NEW_0003.CR3") }); // no .part left
    EXPECT_EQ(rig.read(QStringLiteral("NEW_0003.CR3")), QByteArray("new raw"));
    // The exact list also shows that skipping old files and receiving a new one add no status
    // text.
    EXPECT_EQ(
        rig.statuses, (QStringList { QStringLiteral("Conectando con Canon EOS R5…"), kReady }));
}

TEST(TetherFetch, ExtensionsDecideWhatIsFetchedWhateverTheirCase)
{
    auto camera = pluggedCamera();
    Rig rig(camera);
    ASSERT_TRUE(rig.waitForStatus(kReady));
    // last.JPG must stay at the end and keep an accepted extension, because its arrival is the
    // sign that the others were dealt with. Each file's content is its own name, so mixed-up
    // contents would show.
    const QStringList shots = { "IMG_1.CR2", "IMG_2.jpg", "IMG_3.JpEg", "IMG_3.XMP", "memo.WAV",
        "notes.txt", "song.mp3", "NOTES.TXT", "SONG.Mp3", "clip.mov", "last.JPG" };
    for (const QString &name : shots)
        camera->shoot(QStringLiteral("/DCIM/100CANON"), name, name.toUtf8());
    // Files are handled in the order announced: once the last is here, all are settled.
    ASSERT_TRUE(rig.waitForArrival(QStringLiteral("last.JPG")));

    // Of the 11 shots, the two .txt and two .mp3 variants drop out, leaving 7 in the order they
    // were taken.
    const QStringList fetched = { "IMG_1.CR2", "IMG_2.jpg", "IMG_3.JpEg", "IMG_3.XMP", "memo.WAV",
        "clip.mov", "last.JPG" };
    EXPECT_EQ(camera->downloaded(), fetched);
    // files() lists by name, not by arrival, so the expected list is sorted too. The comparison is
    // case-sensitive: the IMG_ files come first, then clip.mov, last.JPG and memo.WAV.
    QStringList sorted = fetched;
    sorted.sort();
    EXPECT_EQ(rig.files(), sorted);
    EXPECT_EQ(rig.arrived.size(), fetched.size());
    for (const QString &name : fetched)
        EXPECT_EQ(rig.read(name), name.toUtf8()) << name.toStdString();
}

TEST(TetherFetch, UnsafeCameraNamesStayInsideTheDestination)
{
    auto camera = pluggedCamera();
    Rig rig(camera);
    ASSERT_TRUE(rig.waitForStatus(kReady));
    camera->shoot(QStringLiteral("/DCIM"), QStringLiteral("../escape.jpg"), "up");
    camera->shoot(QStringLiteral("/DCIM"), QStringLiteral(".hidden.JPG"), "dot");
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // "\x01c" would be read as one escape. The part after the slash is b, 0x01, c.NEF, which is
    // saved as "b_c.NEF".
    camera->shoot(QStringLiteral("/DCIM"),
        QStringLiteral("a/b\x01"
                       "c.NEF"),
        "control");
    // No usable name remains for this one, so five shots leave four files.
    camera->shoot(QStringLiteral("/DCIM"), QStringLiteral(".."), "parent");
    camera->shoot(QStringLiteral("/DCIM"), QStringLiteral("last.JPG"), "last");
    ASSERT_TRUE(rig.waitForArrival(QStringLiteral("last.JPG")));

    EXPECT_EQ(rig.files(), (QStringList { "b_c.NEF", "escape.jpg", "hidden.JPG", "last.JPG" }));
    EXPECT_EQ(rig.read(QStringLiteral("escape.jpg")), QByteArray("up"));
    EXPECT_EQ(rig.read(QStringLiteral("b_c.NEF")), QByteArray("control"));
    // Nothing beside the destination: only the folder itself is in the test's folder.
    EXPECT_EQ(
        QDir(rig.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("dest") });
    // The camera is still asked for the file under its own name.
    EXPECT_TRUE(camera->downloaded().contains(QStringLiteral("../escape.jpg")));
}

TEST(TetherFetch, ANameClashGivesANumberedVariantAndNeverReplaces)
{
    auto camera = pluggedCamera();
    Rig rig(camera);
    // Written before the first shot, so even that one meets a taken name and has to become
    // IMG_0001-2.JPG.
    QFile existing(rig.destination + QStringLiteral("/IMG_0001.JPG"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("already here");
    existing.close();
    ASSERT_TRUE(rig.waitForStatus(kReady));

    camera->shoot(QStringLiteral("/DCIM/100"), QStringLiteral("IMG_0001.JPG"), "first shot");
    ASSERT_TRUE(rig.waitForArrival(QStringLiteral("IMG_0001-2.JPG")));
    camera->shoot(QStringLiteral("/DCIM/101"), QStringLiteral("IMG_0001.JPG"), "second shot");
    ASSERT_TRUE(rig.waitForArrival(QStringLiteral("IMG_0001-3.JPG")));
    // The same bytes again: the file already there is the one reported.
    camera->shoot(QStringLiteral("/DCIM/102"), QStringLiteral("IMG_0001.JPG"), "first shot");
    // Waits for the number of arrivals, because the expected path, IMG_0001-2.JPG, was already
    // reported for the first shot and waitForArrival would return immediately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.arrived.size() == 3; }, kWaitMs));

    EXPECT_EQ(rig.arrived.last(), rig.destination + QStringLiteral("/IMG_0001-2.JPG"));
    EXPECT_EQ(rig.files(), (QStringList { "IMG_0001-2.JPG", "IMG_0001-3.JPG", "IMG_0001.JPG" }));
    EXPECT_EQ(rig.read(QStringLiteral("IMG_0001.JPG")), QByteArray("already here"));
    EXPECT_EQ(rig.read(QStringLiteral("IMG_0001-2.JPG")), QByteArray("first shot"));
    EXPECT_EQ(rig.read(QStringLiteral("IMG_0001-3.JPG")), QByteArray("second shot"));
}

TEST(TetherStatus, ACameraWithoutANameUsesTheFallbacks)
{
    struct Case
    {
        CameraResult open;
        QStringList expected;
    };
    // An empty CameraResult means the camera opens normally. A failed one has its message appended
    // to the text, while a restricted one gets a fixed sentence and "Camera is busy" is not shown.
    // That sentence starts in lower case because the fallback "la cámara" stands where the model
    // name would.
    const Case cases[] = {
        { {},
            { QStringLiteral("Conectando con la cámara…"),
                QStringLiteral("Cámara lista: dispara y las imágenes irán llegando.") } },
        { { CameraResult::Kind::failed, QStringLiteral("Could not claim the USB device") },
            { QStringLiteral("Conectando con la cámara…"),
                QStringLiteral("No se pudo abrir la cámara: Could not claim the USB device") } },
        { { CameraResult::Kind::restricted, QStringLiteral("Camera is busy") },
            { QStringLiteral("Conectando con la cámara…"),
                QStringLiteral("la cámara no deja leer sus imágenes (¿está bloqueada o en otro "
                               "modo USB?)") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.last().toStdString());
        auto camera = std::make_shared<FakeCamera>(QString());
        // Set before the camera is plugged in and the rig started, so the first attempt to open
        // already gets this result.
        camera->setOpenResult(c.open);
        camera->plugIn();
        Rig rig(camera);
        ASSERT_TRUE(rig.waitForStatus(c.expected.last()));
        EXPECT_EQ(rig.statuses, c.expected);
    }
}

TEST(TetherStatus, FailuresWhileReadyAreReportedAndLaterFilesStillArrive)
{
    auto camera = pluggedCamera();
    Rig rig(camera);
    ASSERT_TRUE(rig.waitForStatus(kReady));
    camera->setFileResult(
        QStringLiteral("IMG_2.JPG"), { CameraResult::Kind::failed, QStringLiteral("I/O problem") });
    camera->shoot(QStringLiteral("/DCIM"), QStringLiteral("IMG_2.JPG"), "two");
    // Announced without any content behind it, so its download ends in "File not found".
    camera->announce(QStringLiteral("/DCIM"), QStringLiteral("GONE.NEF"));
    camera->shoot(QStringLiteral("/DCIM"), QStringLiteral("IMG_3.JPG"), "three");
    ASSERT_TRUE(rig.waitForArrival(QStringLiteral("IMG_3.JPG")));
    // Comes after IMG_3.JPG has arrived, so both download errors are already reported and the
    // refusal is the last status in the list below.
    camera->failNextWait({ CameraResult::Kind::restricted, QStringLiteral("PTP Access Denied") });
    const QString restricted = QStringLiteral(
        "Canon EOS R5 no deja leer sus imágenes (¿está bloqueada o en otro modo USB?)");
    ASSERT_TRUE(rig.waitForStatus(restricted));

    EXPECT_EQ(rig.statuses,
        (QStringList { QStringLiteral("Conectando con Canon EOS R5…"), kReady,
            QStringLiteral("No se pudo descargar IMG_2.JPG: I/O problem"),
            QStringLiteral("No se pudo descargar GONE.NEF: File not found"), restricted }));
    EXPECT_EQ(rig.files(), QStringList { QStringLiteral("IMG_3.JPG") }); // no .part left
    // Reception goes on after the refusal.
    camera->shoot(QStringLiteral("/DCIM"), QStringLiteral("IMG_4.JPG"), "four");
    ASSERT_TRUE(rig.waitForArrival(QStringLiteral("IMG_4.JPG")));
}

TEST(TetherLifecycle, AFailedSessionIsNotRetriedUntilTheCameraIsUnplugged)
{
    auto camera = std::make_shared<FakeCamera>(QStringLiteral("Nikon Z 6"));
    camera->setOpenResult(
        { CameraResult::Kind::failed, QStringLiteral("Could not claim the USB device") });
    camera->plugIn();
    Rig rig(camera);
    ASSERT_TRUE(rig.waitForStatus(
        QStringLiteral("No se pudo abrir Nikon Z 6: Could not claim the USB device")));
    // Several more looks at the cable, and still one attempt.
    ASSERT_TRUE(camera->waitForAutodetects(camera->autodetectCount() + 5));
    // Looks at the cable serve as the clock here: after five more of them a retry would have
    // raised the count above 1.
    EXPECT_EQ(camera->openCount(), 1);

    // Cleared while the camera is still plugged in, so the next attempt succeeds. The attempt
    // itself comes only after the unplugging.
    camera->setOpenResult({});
    camera->unplug();
    // The disconnection must be noticed before plugging in again; otherwise both changes could
    // fall between two looks at the cable and pass for no change.
    ASSERT_TRUE(rig.waitForStatus(kGone));
    camera->plugIn();
    ASSERT_TRUE(rig.waitForStatus(
        QStringLiteral("Nikon Z 6 lista: dispara y las imágenes irán llegando.")));
    EXPECT_EQ(camera->openCount(), 2);
}

TEST(TetherLifecycle, UnpluggingAndPluggingBackInTakesTheCameraAnew)
{
    auto camera = pluggedCamera();
    Rig rig(camera);
    ASSERT_TRUE(rig.waitForStatus(kReady));
    camera->shoot(QStringLiteral("/DCIM"), QStringLiteral("A.CR3"), "a");
    ASSERT_TRUE(rig.waitForArrival(QStringLiteral("A.CR3")));

    camera->unplug();
    ASSERT_TRUE(rig.waitForStatus(kGone));
    EXPECT_FALSE(camera->isSessionOpen());
    camera->plugIn();
    // The first kReady is still in the list, so only a second one proves that a new session
    // opened.
    ASSERT_TRUE(rig.waitForStatus(kReady, 2));
    camera->shoot(QStringLiteral("/DCIM"), QStringLiteral("B.CR3"), "b");
    ASSERT_TRUE(rig.waitForArrival(QStringLiteral("B.CR3")));

    const QString connecting = QStringLiteral("Conectando con Canon EOS R5…");
    EXPECT_EQ(rig.statuses, (QStringList { connecting, kReady, kGone, connecting, kReady }));
    // A.CR3 was on the card when the camera came back: not fetched again.
    EXPECT_EQ(camera->downloaded(), (QStringList { "A.CR3", "B.CR3" }));
    // One opening for each time the camera was plugged in.
    EXPECT_EQ(camera->openCount(), 2);
}

TEST(TetherLifecycle, ASecondCameraIsIgnoredAndStopClosesTheSession)
{
    auto first = pluggedCamera();
    auto second = pluggedCamera(QStringLiteral("Sony A7 IV"));
    Rig rig({ first, second });
    ASSERT_TRUE(rig.waitForStatus(kReady));
    EXPECT_TRUE(first->isSessionOpen());
    // Both cameras are plugged in, and the first in the list is taken. The other is never opened,
    // not even after stop() frees the first.
    EXPECT_EQ(second->openCount(), 0);

    rig.controller.stop();
    // Waits for the closing instead of checking it at once, so the test does not depend on the
    // session being closed when stop() returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->isSessionOpen(); }, kWaitMs));
    EXPECT_EQ(second->openCount(), 0);
}

} // namespace

// With no camera, the search says so after its patience runs out, once, and goes on quietly:
// a camera plugged in later is still taken.
TEST(TetherStatus, ASearchThatFindsNoCameraSaysSoAndGoesOn)
{
    auto camera = std::make_shared<FakeCamera>(kModel); // not plugged in
    TempDir dir;
    // Built by hand because Rig calls start() in its constructor, which would leave no chance to
    // set the patience first.
    TetherController controller(
        dir.mkdir(QStringLiteral("dest")),
        [camera](std::function<bool()>) -> std::unique_ptr<CameraBackend> {
            return std::make_unique<FakeCameraBackend>(
                QList<std::shared_ptr<FakeCamera>> { camera });
        },
        5);
    controller.setNotFoundAfter(50);
    QStringList statuses;
    QObject::connect(&controller, &TetherController::status,
        [&statuses](const QString &text) { statuses.append(text); });
    controller.start();
    const QString notFound = QStringLiteral("No se encuentra ninguna cámara por USB. Comprueba "
                                            "que está encendida, conectada y en modo PTP/MTP (se "
                                            "sigue buscando).");
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.contains(notFound); }, kWaitMs));
    // It keeps looking, without saying it again.
    const int looks = camera->autodetectCount();
    ASSERT_TRUE(camera->waitForAutodetects(looks + 20));
    // Runs events still pending, so a repeated text waiting in the queue would be in the list
    // before it is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(statuses, QStringList { notFound });

    camera->plugIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.contains(kReady); }, kWaitMs));
    // The search text appears once, followed by the usual pair, so giving up on patience did not
    // end the search.
    EXPECT_EQ(statuses,
        (QStringList { notFound, QStringLiteral("Conectando con Canon EOS R5…"), kReady }));
}
