// Camera reception through `kavlo-probe camera`, with real clients: curl uploads over FTP with
// the stored password, and a pyftpdlib server receives what the hub sends on.

#include "support/TempDir.h"
#include "support/Tools.h"
#include "tether/TetherTestHelpers.h"

#include "upload/UploadServer.h"
#include "upload/UploadStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A deadline, generous for a loaded machine; nothing waits it out when things go well.
constexpr int waitMs = 90000;

// Runs the probe's command with a configuration, data and cache of its own.
class CameraProbe
{
public:
    // Several probes made from the same home share their files, so a later run finds the
    // preferences an earlier one stored. The environment must be set before start, as a running
    // process keeps the one it was given.
    explicit CameraProbe(const TempDir &home)
    {
        // The system's variables are the base and only the three directories are replaced, so the
        // probe still finds its programs and libraries.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(
            QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(
            QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        m_process.setProcessEnvironment(environment);
    }

    ~CameraProbe()
    {
        // A failed ASSERT leaves the test early with the probe still running. It is killed and
        // waited for here, before the fixture's home goes away.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(waitMs);
        }
    }

    void start(const QStringList &arguments)
    {
        m_process.start(
            QStringLiteral(KAVLO_PROBE_PATH), QStringList { QStringLiteral("camera") } + arguments);
    }

    // The next line that satisfies `wanted`, skipping the others; empty when none comes.
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &wanted)
    {
        // One deadline covers the whole search, so a steady flow of unwanted lines cannot prolong
        // it.
        QDeadlineTimer deadline(waitMs);
        while (true) {
            // Lines already buffered are taken before blocking, because waitForReadyRead only
            // wakes for new data and would miss them.
            while (m_process.canReadLine()) {
                const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
                // Skipped lines are kept as well, so lines() and toasts() cover all that was read.
                // A later waitFor starts after this line, so tests must wait for events in the
                // order they come.
                m_lines.append(line);
                if (wanted(line))
                    return line;
            }
            // The wait also fails when the process ends, so a probe that dies gives an empty
            // object at once and not after the full deadline.
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return {};
        }
    }

    // Ends the run as SIGTERM does and waits for it; the rest of its lines are read.
    bool stop()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(waitMs) || m_process.exitCode() != 0)
            return false;
        // A condition that is never met drains the output into m_lines. The process has ended, so
        // this returns without waiting for the deadline.
        waitFor([](const QJsonObject &) { return false; });
        return true;
    }

    bool finish()
    {
        // For runs that end on their own, such as those given "--for 0". No signal is sent, and a
        // non-zero exit code counts as a failure here too.
        if (!m_process.waitForFinished(waitMs) || m_process.exitCode() != 0)
            return false;
        waitFor([](const QJsonObject &) { return false; });
        return true;
    }

    // Complete only after stop() or finish(); before that it holds the lines waitFor has read so
    // far.
    const QList<QJsonObject> &lines() const { return m_lines; }
    QStringList toasts() const
    {
        QStringList texts;
        for (const QJsonObject &line : m_lines) {
            if (line.contains(QStringLiteral("toast")))
                texts.append(line.value(QStringLiteral("toast")).toString());
        }
        return texts;
    }

private:
    QProcess m_process;
    QList<QJsonObject> m_lines;
};

bool statusIs(const QJsonObject &line, const QString &status)
{
    // A line without this key reads as an empty string and so matches no real status.
    return line.value(QStringLiteral("wifiStatus")).toString() == status;
}

// Compared as a whole with the probe's status, so a change in the application's wording must be
// made here too, or listenOnFreePort waits in vain.
const QString listening = QStringLiteral("Esperando a la cámara…");

// Starts the probe's FTP receiver on a free port and waits until it listens; 0 when it never
// does. A port another test took between the choice and the listen (the receiver then says it
// is busy) is given up for another one.
quint16 listenOnFreePort(CameraProbe &probe, const QString &folder)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = TetherTest::freePort();
        probe.start(
            { folder, QStringLiteral("--wifi"), QStringLiteral("--port"), QString::number(port) });
        // Either outcome ends the wait, so a busy port leads to the next attempt at once and not
        // after the deadline.
        const QJsonObject status = probe.waitFor([](const QJsonObject &line) {
            return statusIs(line, listening)
                || TetherTest::busyPortMessage
                       .match(line.value(QStringLiteral("wifiStatus")).toString())
                       .hasMatch();
        });
        // With neither status the probe is not working, and trying again could cost another full
        // deadline for each attempt.
        if (status.isEmpty())
            return 0;
        if (statusIs(status, listening))
            return port;
        // A QProcess cannot be started again while it runs. Stopping also reads the remaining
        // lines, so the next attempt does not take an old status for its own.
        if (!probe.stop())
            return 0;
    }
    return 0;
}

class CameraHubProbe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = m_home.mkdir(QStringLiteral("llegadas"));
        // Made beforehand because setPrefs may write before any probe has run, and QFile does not
        // create missing directories.
        m_home.mkdir(QStringLiteral("config/kavlo"));
    }

    QString prefsPath() const
    {
        // This lies under the "config" directory that CameraProbe passes as XDG_CONFIG_HOME, so
        // the test and the probe use the same file.
        return m_home.filePath(QStringLiteral("config/kavlo/preferences.json"));
    }

    QJsonObject prefs() const
    {
        QFile file(prefsPath());
        // A file that cannot be opened gives an empty object, whose values read as empty strings
        // or 0.
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }

    void setPrefs(const QJsonObject &values) const
    {
        QFile file(prefsPath());
        // Opening for writing empties the file, so keys not in `values` are lost, a stored
        // password among them. The tests call this before starting the probe that reads it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(values).toJson());
    }

    ToolResult curlUpload(
        quint16 port, const QString &password, const QString &file, const QString &name)
    {
        // curl's limit of 20 seconds is below runTool's default of 60, so a stalled upload ends
        // with curl's own error message. The password goes into the URL unescaped, which works
        // because it is made of plain letters and digits.
        return runTool(QStringLiteral("curl"),
            { QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("20"),
                QStringLiteral("-T"), file,
                QStringLiteral("ftp://kavlo:%1@127.0.0.1:%2/%3")
                    .arg(password)
                    .arg(port)
                    .arg(name) });
    }

    TempDir m_home;
    QString m_folder;
};

TEST_F(CameraHubProbe, ThePasswordIsMadeAndRenewedWhenShort)
{
    // Ten characters, without the letters i, l and o and the digits 0 and 1.
    const QRegularExpression pattern(QStringLiteral("^[a-hjkmnp-z2-9]{10}$"));
    {
        CameraProbe probe(m_home);
        probe.start({ m_folder, QStringLiteral("--for"), QStringLiteral("0") });
        ASSERT_TRUE(probe.finish());
        ASSERT_FALSE(probe.lines().isEmpty());
        // Making the first password does not count as renewing one.
        EXPECT_FALSE(probe.lines().first().value(QStringLiteral("passwordRenewed")).toBool());
    }
    const QString made = prefs().value(QStringLiteral("cam.ftpPassword")).toString();
    EXPECT_TRUE(pattern.match(made).hasMatch()) << made.toStdString();

    // Nine characters, all of them allowed by the pattern, so only the length can be the reason
    // for a renewal.
    setPrefs({ { QStringLiteral("cam.ftpPassword"), QStringLiteral("abcdefghj") } });
    CameraProbe probe(m_home);
    probe.start({ m_folder, QStringLiteral("--for"), QStringLiteral("0") });
    ASSERT_TRUE(probe.finish());
    ASSERT_FALSE(probe.lines().isEmpty());
    EXPECT_TRUE(probe.lines().first().value(QStringLiteral("passwordRenewed")).toBool());
    const QString renewed = prefs().value(QStringLiteral("cam.ftpPassword")).toString();
    // The pattern asks for ten characters, so the nine stored above could not pass if they had
    // been left in place.
    EXPECT_TRUE(pattern.match(renewed).hasMatch()) << renewed.toStdString();
}

TEST_F(CameraHubProbe, APortAboveTheRangeListensOnTheLastAndStaysStored)
{
    // The highest TCP port is 65535. Cut to 16 bits, 70000 would become 4464, so the connection to
    // 65535 below tells limiting the value from wrapping it.
    setPrefs({ { QStringLiteral("cam.ftpPort"), 70000 } });
    CameraProbe probe(m_home);
    // No port is given on the command line, so the stored one is used.
    probe.start({ m_folder, QStringLiteral("--wifi") });
    ASSERT_FALSE(
        probe.waitFor([](const QJsonObject &line) { return statusIs(line, listening); }).isEmpty());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, 65535);
    ASSERT_TRUE(socket.waitForConnected(waitMs));
    // An FTP server speaks first, and its 220 greeting shows that the receiver answers on this
    // port and not some other service.
    ASSERT_TRUE(socket.waitForReadyRead(waitMs));
    EXPECT_TRUE(socket.readLine().startsWith("220 "));
    socket.close();
    ASSERT_TRUE(probe.stop());
    // Read after the probe has ended, so a limited value written back at exit would be noticed as
    // well.
    EXPECT_EQ(prefs().value(QStringLiteral("cam.ftpPort")).toInteger(), 70000);
}

TEST_F(CameraHubProbe, UploadsAreCountedAndShownSidecarsOnlyStored)
{
    if (!hasTool(QStringLiteral("curl")))
        GTEST_SKIP() << "curl is not installed";
    CameraProbe probe(m_home);
    const quint16 port = listenOnFreePort(probe, m_folder);
    ASSERT_NE(port, 0);
    // Read only once the probe listens: the home is new, and it is the probe that makes and stores
    // the password.
    const QString password = prefs().value(QStringLiteral("cam.ftpPassword")).toString();
    ASSERT_FALSE(password.isEmpty());

    // The sidecar goes first, so if it were counted, `received` would already be 2 when the photo
    // appears.
    const QString sidecar = m_home.write(QStringLiteral("IMG_0001.xmp"), "<x:xmpmeta/>");
    ASSERT_EQ(curlUpload(port, password, sidecar, QStringLiteral("IMG_0001.xmp")).exitCode, 0);
    const QString jpeg = fixturePath(QStringLiteral("exiftool/Canon.jpg"));
    const ToolResult upload = curlUpload(port, password, jpeg, QStringLiteral("IMG_0001.JPG"));
    ASSERT_EQ(upload.exitCode, 0) << upload.err.toStdString();
    // curl's success only says that the file was taken. The hub shows it later, so the test waits
    // for the line that lists it.
    const QJsonObject shown = probe.waitFor([](const QJsonObject &line) {
        return line.value(QStringLiteral("photos"))
            .toArray()
            .contains(QStringLiteral("IMG_0001.JPG"));
    });
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.value(QStringLiteral("received")).toInteger(), 1);
    EXPECT_EQ(shown.value(QStringLiteral("lastName")).toString(), QStringLiteral("IMG_0001.JPG"));
    EXPECT_TRUE(QFile::exists(m_folder + QStringLiteral("/IMG_0001.xmp")));
    ASSERT_TRUE(probe.stop());
    // Checks the whole run, including lines printed after the photo was shown, in case the sidecar
    // is counted late. Lines without the key read as 0 and pass.
    for (const QJsonObject &line : probe.lines())
        EXPECT_LE(line.value(QStringLiteral("received")).toInteger(), 1);
}

TEST_F(CameraHubProbe, ABusyPortShowsItsText)
{
    QTcpServer taken;
    // Port 0 lets the system pick a free port, and `taken` holds it until the test ends.
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    CameraProbe probe(m_home);
    probe.start({ m_folder, QStringLiteral("--wifi"), QStringLiteral("--port"),
        QString::number(taken.serverPort()) });
    // Only the start of the text is awaited. The full wording is matched afterwards, so a
    // difference fails with the text shown and not as a timeout.
    const QJsonObject failed = probe.waitFor([](const QJsonObject &line) {
        return line.value(QStringLiteral("wifiStatus"))
            .toString()
            .startsWith(QStringLiteral("El puerto"));
    });
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_FALSE(failed.value(QStringLiteral("wifiOn")).toBool());
    // Another port is proposed than the busy one.
    const QRegularExpressionMatch message
        = QRegularExpression(QStringLiteral("^El puerto (\\d+) está ocupado por otra app\\. Prueba "
                                            "con otro \\(p\\. ej\\. (\\d+)\\) y ponlo también "
                                            "en la cámara\\.$"))
              .match(failed.value(QStringLiteral("wifiStatus")).toString());
    ASSERT_TRUE(message.hasMatch())
        << failed.value(QStringLiteral("wifiStatus")).toString().toStdString();
    EXPECT_EQ(message.captured(1).toInt(), taken.serverPort());
    EXPECT_NE(message.captured(2).toInt(), taken.serverPort());
    EXPECT_GE(message.captured(2).toInt(), 2121);
    // A busy port does not end the probe: it goes on running and still exits with 0 when asked to
    // stop.
    ASSERT_TRUE(probe.stop());
}

// Files make two hops: curl sends them to the probe's receiver, which stores them in the folder,
// and the upload queue sends the images on to a second FTP server. Of four arrivals, three are
// images and one is a video that must stay behind.
TEST_F(CameraHubProbe, ArrivalsGoOnToTheChosenServerInOneBatch)
{
    // The system's Python has pyftpdlib (Debian's python3-pyftpdlib).
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!hasTool(QStringLiteral("curl")) || !QFile::exists(python))
        GTEST_SKIP() << "curl or /usr/bin/python3 is not installed";
    // pyftpdlib, taking anonymous uploads into its root.
    const QString root = m_home.mkdir(QStringLiteral("servidor"));
    QProcess server;
    server.start(python,
        { QStringLiteral(KAVLO_TESTS_DIR "/upload/ftp_server.py"), QStringLiteral("--root"), root,
            QStringLiteral("--user"), QStringLiteral("anonymous"), QStringLiteral("--password"),
            QString(), QStringLiteral("--log"), m_home.filePath(QStringLiteral("ftp.log")) });
    QDeadlineTimer deadline(waitMs);
    // Output may come in pieces, so this goes on until a whole line is there, the server exits or
    // the time is up.
    while (!server.canReadLine() && server.waitForReadyRead(int(deadline.remainingTime()))) { }
    const QByteArray ready = server.readLine().trimmed();
    // The script's first line carries its port: "ready 40123" gives 40123 after the six characters
    // of "ready ". With any other line the test is skipped, since a server that cannot start says
    // nothing about the hub.
    if (!ready.startsWith("ready ")) {
        server.kill();
        server.waitForFinished(waitMs);
        GTEST_SKIP() << "pyftpdlib did not start: " << server.readAllStandardError().toStdString();
    }
    UploadServer target;
    target.name = QStringLiteral("Redacción");
    target.proto = UploadProto::ftp;
    target.host = QStringLiteral("127.0.0.1");
    target.port = ready.mid(6).toInt();
    target.user = QStringLiteral("anonymous");
    target.tempRename = false;
    // Written before the probe starts, under the "data" directory it gets as XDG_DATA_HOME, so the
    // server is there when the preference below names it by its id.
    UploadStore(m_home.mkdir(QStringLiteral("data/kavlo")) + QStringLiteral("/envios.json"))
        .setServers({ target });
    setPrefs({ { QStringLiteral("cam.autoServer"), UploadIds::text(target.id) } });

    CameraProbe probe(m_home);
    const quint16 port = listenOnFreePort(probe, m_folder);
    ASSERT_NE(port, 0);
    const QString password = prefs().value(QStringLiteral("cam.ftpPassword")).toString();
    const QString jpeg = fixturePath(QStringLiteral("exiftool/Canon.jpg"));
    // 4096 filler bytes under a video's name; nothing here needs to decode them.
    const QString video = m_home.write(QStringLiteral("clip.mov"), QByteArray(4096, 'v'));
    // Each upload ends before the next begins, so the images arrive one by one and it is the hub
    // that has to gather them.
    for (const QString &name :
        { QStringLiteral("A_1.jpg"), QStringLiteral("A_2.jpg"), QStringLiteral("A_3.jpg") })
        ASSERT_EQ(curlUpload(port, password, jpeg, name).exitCode, 0);
    ASSERT_EQ(curlUpload(port, password, video, QStringLiteral("A_4.mov")).exitCode, 0);
    // The folder announces the arrivals with a toast of its own; the batch has its own.
    const QJsonObject toast = probe.waitFor([](const QJsonObject &line) {
        return line.value(QStringLiteral("toast"))
            .toString()
            .contains(QStringLiteral(" a la cola de «"));
    });
    ASSERT_FALSE(toast.isEmpty());
    // Four files are uploaded but the batch counts three, so the video was not queued.
    EXPECT_EQ(toast.value(QStringLiteral("toast")).toString(),
        QStringLiteral("3 imágenes a la cola de «Redacción»"));
    // The queue's own toast follows once it has sent them.
    const QJsonObject done = probe.waitFor([](const QJsonObject &line) {
        return line.value(QStringLiteral("toast"))
            .toString()
            .startsWith(QStringLiteral("Envío terminado"));
    });
    EXPECT_FALSE(done.isEmpty());
    ASSERT_TRUE(probe.stop());
    server.terminate();
    server.waitForFinished(waitMs);

    const QStringList names = QDir(root).entryList(QDir::Files, QDir::Name);
    // The exact listing is compared, so an extra file, such as the video, fails the test just as a
    // missing image does.
    EXPECT_EQ(names,
        (QStringList {
            QStringLiteral("A_1.jpg"), QStringLiteral("A_2.jpg"), QStringLiteral("A_3.jpg") }));
    // Counted over the whole run, once stop() has read the last lines: a second batch toast at any
    // point would make it 2.
    int batches = 0;
    for (const QString &text : probe.toasts())
        batches += text.contains(QStringLiteral(" a la cola de «")) ? 1 : 0;
    EXPECT_EQ(batches, 1);
    // The video was received and kept in the folder, so its absence from the server comes from the
    // hub's choice and not from a lost upload.
    EXPECT_TRUE(QFile::exists(m_folder + QStringLiteral("/A_4.mov")));
}

} // namespace
