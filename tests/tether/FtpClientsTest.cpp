// Real FTP clients (curl and Python's ftplib) against the server run by `kavlo-probe ftpd`.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"
#include "tether/TetherTestHelpers.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Runs the FTP server as a child process and uploads to it with curl and a Python script, then
// checks what each client was told, what the destination folder holds and which events the server
// printed. Each test starts an Ftpd on a folder inside its own temporary directory and waits for
// "ready", because the port is only known to be open from then on. Clients reach the server
// through url(), and files the tests prepare for upload are written beside the destination folder,
// so that folder lists only what the server or a test put there on purpose. Events form a queue
// read from the server's output: a test that compares them has to take them in the order of its
// uploads. The 20 s limit below bounds each wait on a process or an event.
constexpr int kClientWaitMs = 20000;
const QString user = QStringLiteral("cam");
const QString password = QStringLiteral("Pw-12345ab");

// One `kavlo-probe ftpd` on a free port, with its event lines.
class Ftpd
{
public:
    explicit Ftpd(const QString &folder)
        : m_folder(folder)
    { }

    ~Ftpd()
    {
        // A test may already have ended the server itself, or the server may have exited after
        // "failed"; only a process still alive is asked to stop. The wait lets it finish before
        // the fixture's temporary directory, which outlives this local object, is removed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(kClientWaitMs);
        }
    }

    // Starts on `port`, or on a free port found by binding port 0 (trying again when another
    // program takes it first). The first event: "ready" or "failed".
    QJsonObject start(quint16 port = 0)
    {
        // Between releasing the probed port and the server binding it, another program can take
        // it, so a free port is tried up to five times, each time with a newly chosen number.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = port;
            if (!port) {
                // Listening on port 0 makes the system choose a free port. The probe lives only in
                // this block: its destructor closes the socket, and without that the server would
                // find the port taken by the test itself.
                QTcpServer probe;
                probe.listen(QHostAddress::Any, 0);
                m_port = probe.serverPort();
            }
            m_process.start(QStringLiteral(KAVLO_PROBE_PATH),
                { QStringLiteral("ftpd"), QStringLiteral("--folder"), m_folder,
                    QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--user"),
                    user, QStringLiteral("--password"), password });
            const QJsonObject first = nextEvent();
            // A port the caller asked for gets one attempt, and its first event is returned even
            // when it is "failed"; ABusyPortIsNamed depends on that. With a chosen port only
            // "ready" ends the loop early.
            if (port || first.value(QStringLiteral("event")) == QLatin1String("ready"))
                return first;
            // QProcess does not start again while its program is still running, so the failed
            // server must have exited before the next attempt.
            m_process.waitForFinished(kClientWaitMs);
        }
        // After five failures the object is empty; its "event" value then differs from "ready",
        // which stops the calling test at its ASSERT_EQ.
        return {};
    }

    quint16 port() const { return m_port; }
    QProcess &process() { return m_process; }

    // Takes one line of the server's standard output and parses it as a JSON object. An empty
    // object stands for no line within the wait, a server that ended without one, or a line that
    // is not a JSON object.
    QJsonObject nextEvent()
    {
        // One deadline covers the whole loop. Output can arrive in pieces without a line end, and
        // each piece wakes waitForReadyRead; a new 20 s for every piece could stretch the wait
        // without limit.
        QDeadlineTimer deadline(kClientWaitMs);
        while (!m_process.canReadLine() && !deadline.hasExpired()
            && m_process.waitForReadyRead(int(deadline.remainingTime()))) { }
        // The loop also ends on a timeout or when the process stops, so whether a full line is
        // there has to be asked again.
        if (!m_process.canReadLine())
            return {};
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

    // The next `count` events, as many as arrive within the wait.
    QList<QJsonObject> nextEvents(int count)
    {
        QList<QJsonObject> events;
        // Each event has its own wait, and the first empty one ends the collection. The list may
        // therefore be shorter than `count`, which a caller comparing whole lists sees as a
        // mismatch. Events beyond `count` stay queued for the next call.
        while (events.size() < count) {
            const QJsonObject event = nextEvent();
            if (event.isEmpty())
                break;
            events.append(event);
        }
        return events;
    }

private:
    QString m_folder;
    quint16 m_port = 0;
    QProcess m_process;
};

// The event expected for a stored or renamed file. Tests compare whole objects, so an additional
// key in the server's event would make them differ.
QJsonObject fileEvent(const QString &path)
{
    return { { QStringLiteral("event"), QStringLiteral("file") },
        { QStringLiteral("path"), path } };
}

QString url(quint16 port, const QString &path)
{
    // The path must begin with a slash, as nothing separates it from the port. It is filled in
    // last so that no later arg() scans its percent escapes, such as the "%20" in
    // "/DCIM/Mi%20foto.JPG"; curl decodes those itself.
    return QStringLiteral("ftp://%1:%2@127.0.0.1:%3%4").arg(user, password).arg(port).arg(path);
}

QString samplePath()
{
    return fixturePath(QStringLiteral("exiftool/Canon.jpg"));
}

class FtpClients : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without these tools
        // reports skipped tests rather than failed ones.
        if (!hasTool(QStringLiteral("curl")) || !hasTool(QStringLiteral("python3")))
            GTEST_SKIP() << "curl or python3 is not installed";
        m_folder = m_dir.mkdir(QStringLiteral("dest"));
    }

    ToolResult curl(const QStringList &arguments)
    {
        // "-sS" hides the progress meter but keeps error messages, which the tests print on
        // failure. The 20 s limit makes curl give up by itself when the server stops answering.
        return runTool(QStringLiteral("curl"),
            QStringList {
                QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("20") }
                + arguments);
    }

    ToolResult python(const QStringList &arguments)
    {
        // The first argument picks what the script does, for example "replies" or "wrong". Its
        // "hold" and "reset" modes are started through QProcess instead, since those tests must
        // act while the script is still running.
        return runTool(QStringLiteral("python3"),
            QStringList { QStringLiteral(KAVLO_TESTS_DIR "/tether/ftp_client.py") } + arguments);
    }

    // m_folder is the "dest" directory in here. Sources for uploads and link targets go next to
    // it, outside what the server is given as its folder.
    TempDir m_dir;
    QString m_folder;
};

TEST_F(FtpClients, CurlUploadsIntoTheFolderItself)
{
    Ftpd server(m_folder);
    ASSERT_EQ(server.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    const QString other = m_dir.copy(
        fixturePath(QStringLiteral("exiftool/Nikon.jpg")), QStringLiteral("other.jpg"));

    // The directories in the URL do not exist in the folder and are not made there: the upload is
    // expected directly as "a.jpg", compared byte by byte with its source.
    ToolResult result = curl({ QStringLiteral("-T"), samplePath(),
        url(server.port(), QStringLiteral("/DCIM/100CANON/a.jpg")) });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(runTool(QStringLiteral("cmp"), { samplePath(), m_folder + QStringLiteral("/a.jpg") })
                  .exitCode,
        0);
    // The same bytes again keep one file; other bytes under that name get the next number.
    result = curl({ QStringLiteral("-T"), samplePath(),
        url(server.port(), QStringLiteral("/DCIM/100CANON/a.jpg")) });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    result = curl({ QStringLiteral("-T"), other, url(server.port(), QStringLiteral("/a.jpg")) });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Active mode: curl names its own address.
    result = curl({ QStringLiteral("-P"), QStringLiteral("-"), QStringLiteral("-T"), samplePath(),
        url(server.port(), QStringLiteral("/b.jpg")) });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();

    // Four uploads leave three files: the repeated one added nothing, and the one with other bytes
    // became "a-2.jpg" without touching "a.jpg".
    EXPECT_EQ(TetherTest::entries(m_folder), (QStringList { "a-2.jpg", "a.jpg", "b.jpg" }));
    EXPECT_EQ(m_dir.read(QStringLiteral("dest/a-2.jpg")), m_dir.read(QStringLiteral("other.jpg")));
    EXPECT_EQ(runTool(QStringLiteral("cmp"), { samplePath(), m_folder + QStringLiteral("/b.jpg") })
                  .exitCode,
        0);
    // Every curl run is a connection of its own, so four uploads give 4 × 2 = 8 events, a "client"
    // and a "file" for each. The repeated upload still reports "a.jpg", the file that already held
    // its bytes.
    const QList<QJsonObject> events = server.nextEvents(8);
    const QJsonObject client { { QStringLiteral("event"), QStringLiteral("client") },
        { QStringLiteral("ip"), QStringLiteral("127.0.0.1") } };
    EXPECT_EQ(events,
        (QList<QJsonObject> { client, fileEvent(m_folder + QStringLiteral("/a.jpg")), client,
            fileEvent(m_folder + QStringLiteral("/a.jpg")), client,
            fileEvent(m_folder + QStringLiteral("/a-2.jpg")), client,
            fileEvent(m_folder + QStringLiteral("/b.jpg")) }));
}

// A camera whose card spells its names in other letters than the folder holds them.
TEST_F(FtpClients, CurlUploadsTakeNoNameOfAnotherLetterCase)
{
    Ftpd server(m_folder);
    ASSERT_EQ(server.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    const QString other = m_dir.copy(
        fixturePath(QStringLiteral("exiftool/Nikon.jpg")), QStringLiteral("other.jpg"));
    // The order matters, as each case meets the files left by those before it. The first stores
    // "IMG_0001.JPG"; the second has other bytes under a name differing only in case, so it keeps
    // its own spelling but gets "-2"; the third finds its bytes already present.
    const struct
    {
        QString file;
        const char *path;
        const char *stored;
    } cases[] = {
        { samplePath(), "/DCIM/IMG_0001.JPG", "IMG_0001.JPG" },
        { other, "/DCIM/img_0001.jpg", "img_0001-2.jpg" },
        // The same bytes as the first: that file stands for the upload.
        { samplePath(), "/img_0001.jpg", "IMG_0001.JPG" },
    };
    const QJsonObject client { { QStringLiteral("event"), QStringLiteral("client") },
        { QStringLiteral("ip"), QStringLiteral("127.0.0.1") } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const ToolResult result = curl(
            { QStringLiteral("-T"), c.file, url(server.port(), QString::fromLatin1(c.path)) });
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Reading two events per upload ties each pair to its case. The path in the event is the
        // file as stored, which can differ from the name the client sent.
        EXPECT_EQ(server.nextEvents(2),
            (QList<QJsonObject> {
                client, fileEvent(m_folder + QLatin1Char('/') + QString::fromLatin1(c.stored)) }));
    }
    EXPECT_EQ(TetherTest::entries(m_folder), (QStringList { "IMG_0001.JPG", "img_0001-2.jpg" }));
    EXPECT_EQ(
        runTool(QStringLiteral("cmp"), { samplePath(), m_folder + QStringLiteral("/IMG_0001.JPG") })
            .exitCode,
        0);
    EXPECT_EQ(
        m_dir.read(QStringLiteral("dest/img_0001-2.jpg")), m_dir.read(QStringLiteral("other.jpg")));
}

// Without CWD, curl names the whole path in STOR: only its last component, trimmed of blanks,
// becomes the file in the folder; a hidden name or one of a refused kind stores nothing.
TEST_F(FtpClients, CurlWithoutCwdStoresTheLastNameOnly)
{
    Ftpd server(m_folder);
    ASSERT_EQ(server.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    // curl decodes the escapes before sending: "%5C" is a backslash, "%20" a space and "%C2%A0" a
    // no-break space in UTF-8. So "/DCIM/%20%C2%A0IMG_0004.JPG%20" must lose the blanks at both
    // ends and become "IMG_0004.JPG", while the space inside "Mi foto.JPG" stays.
    const struct
    {
        const char *path;
        bool stored;
    } cases[] = {
        { "/DCIM/100CAMERA/IMG_0001.JPG", true },
        { "//DCIM/../IMG_0002.JPG", true },
        { "/C:%5CDCIM%5CIMG_0003.JPG", true },
        { "/DCIM/%20%C2%A0IMG_0004.JPG%20", true },
        { "/DCIM/Mi%20foto.JPG", true },
        { "/DCIM/.IMG_0005.JPG", false },
        { "/DCIM/IMG_0006.exe", false },
    };
    for (const auto &item : cases) {
        const ToolResult result
            = curl({ QStringLiteral("--ftp-method"), QStringLiteral("nocwd"), QStringLiteral("-T"),
                samplePath(), url(server.port(), QString::fromLatin1(item.path)) });
        // Checks both directions: a name that should be stored must succeed, and a refused one
        // must make curl fail rather than vanish quietly.
        EXPECT_EQ(result.exitCode == 0, item.stored)
            << item.path << " " << result.err.toStdString();
    }
    EXPECT_EQ(TetherTest::entries(m_folder),
        (QStringList {
            "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG", "Mi foto.JPG" }));
}

// A camera may ask to rename a file in other letter case than the folder spells it, a file no
// upload of the session placed there: curl's RNFR finds it all the same, a link never.
TEST_F(FtpClients, CurlRenamesAFileAskedForInOtherLetterCase)
{
    Ftpd server(m_folder);
    ASSERT_EQ(server.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    // The link sits in the folder as "LINK.JPG" and is asked for below as "link.jpg", so a search
    // that ignores letter case would come across it. Its target lies outside and is read again at
    // the end to show it was left alone.
    const QString outside = m_dir.write(QStringLiteral("outside.jpg"), "outside");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                  QFile::encodeName(m_folder + QStringLiteral("/LINK.JPG")).constData()),
        0);
    const QJsonObject client { { QStringLiteral("event"), QStringLiteral("client") },
        { QStringLiteral("ip"), QStringLiteral("127.0.0.1") } };
    // The pair with "Ñ" and "ú" needs letter case compared beyond ASCII. The last two cases have
    // no `present` file: one name is missing altogether, the other matches only the link.
    const struct
    {
        const char *present; // written into the folder beforehand, or none
        const char *asked;
        const char *renamed; // what the present file is called afterwards
    } cases[] = {
        { "IMG_0001.JPG", "img_0001.jpg", "Boda_0001.JPG" },
        { "dsc_0002.nef", "DSC_0002.NEF", "Boda_0002.nef" },
        { "Ñandú_3.jpg", "ñANDÚ_3.JPG", "Boda_0003.jpg" },
        { "Exact.jpg", "Exact.jpg", "Boda_0004.jpg" },
        { nullptr, "IMG_0005.JPG", nullptr },
        { nullptr, "link.jpg", nullptr },
    };
    for (const auto &item : cases) {
        const QString present = QString::fromUtf8(item.present);
        // Each file holds its own original name as content, so reading it back under the new name
        // proves that this very file was moved.
        if (item.present)
            m_dir.write(QStringLiteral("dest/") + present, item.present);
        // "-Q" sends a raw command before the transfer, and curl gives up with an error when one
        // is refused. The URL ends in a slash, so there is no upload here. RNTO needs some name
        // even where RNFR should fail, hence "x.jpg".
        const ToolResult result = curl({ QStringLiteral("-Q"),
            QStringLiteral("RNFR ") + QString::fromUtf8(item.asked), QStringLiteral("-Q"),
            QStringLiteral("RNTO ") + QString::fromUtf8(item.renamed ? item.renamed : "x.jpg"),
            url(server.port(), QStringLiteral("/")) });
        if (!item.renamed) {
            // A refused rename leaves only the "client" event of the connection; no "file" event
            // is due because nothing changed in the folder.
            EXPECT_NE(result.exitCode, 0) << item.asked;
            EXPECT_EQ(server.nextEvents(1), (QList<QJsonObject> { client })) << item.asked;
            continue;
        }
        const QString renamed = QString::fromUtf8(item.renamed);
        EXPECT_EQ(result.exitCode, 0) << item.asked << " " << result.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(m_folder + QLatin1Char('/') + present)) << item.asked;
        EXPECT_EQ(m_dir.read(QStringLiteral("dest/") + renamed), item.present) << item.asked;
        EXPECT_EQ(server.nextEvents(2),
            (QList<QJsonObject> { client, fileEvent(m_folder + QLatin1Char('/') + renamed) }))
            << item.asked;
    }
    EXPECT_EQ(TetherTest::entries(m_folder),
        (QStringList {
            "Boda_0001.JPG", "Boda_0002.nef", "Boda_0003.jpg", "Boda_0004.jpg", "LINK.JPG" }));
    EXPECT_EQ(m_dir.read(QStringLiteral("outside.jpg")), "outside");

    // Where the folder spells the name both ways, the spelling asked for is the one renamed.
    m_dir.write(QStringLiteral("dest/a.jpg"), "lower");
    // Needs a file system that tells letter case apart, since "a.jpg" and "A.JPG" must be two
    // files. Their different contents show afterwards which one was renamed.
    m_dir.write(QStringLiteral("dest/A.JPG"), "upper");
    const ToolResult result
        = curl({ QStringLiteral("-Q"), QStringLiteral("RNFR A.JPG"), QStringLiteral("-Q"),
            QStringLiteral("RNTO b.jpg"), url(server.port(), QStringLiteral("/")) });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(m_dir.read(QStringLiteral("dest/b.jpg")), "upper");
    EXPECT_EQ(m_dir.read(QStringLiteral("dest/a.jpg")), "lower");
}

// A camera JPEG: an Exif thumbnail (a whole JPEG of its own) inside APP1, then the image.
QByteArray cameraJpeg(const QString &path, const QByteArray &thumbnail, const QColor &fill)
{
    FixtureMaker::JpegOptions options;
    options.size = QSize(1200, 800);
    options.fill = fill;
    options.tags = { { QStringLiteral("Exif.Image.Make"), QStringLiteral("Canon") } };
    options.exifThumbnail = thumbnail;
    // Failing to write and failing to read back both give an empty array, which the caller asserts
    // against before it computes any offsets.
    if (!FixtureMaker::writeJpeg(path, options))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(FtpClients, CurlUploadsCutAnywhereInAJpegAreNeverStored)
{
    // A varied pattern instead of one flat colour. At 160 × 120 the channels stay within a byte: x
    // reaches 159, y * 2 reaches 238, and the product is reduced modulo 256.
    QImage small(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, qRgb(x, y * 2, (x * y) % 256));
    }
    QByteArray thumbnail;
    QBuffer buffer(&thumbnail);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "JPEG", 80));
    const QByteArray jpeg
        = cameraJpeg(m_dir.filePath(QStringLiteral("whole.jpg")), thumbnail, QColor(40, 90, 160));
    const QByteArray second
        = cameraJpeg(m_dir.filePath(QStringLiteral("second.jpg")), thumbnail, QColor(200, 40, 40));
    ASSERT_FALSE(jpeg.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    // Where the thumbnail lies and where the image's own data starts.
    const qsizetype thumbnailStart = jpeg.indexOf(thumbnail);
    // indexOf gives -1 when the thumbnail was not embedded unchanged, and 0 would mean it is not
    // inside another JPEG. Either would make the cuts below land in the wrong places.
    ASSERT_GT(thumbnailStart, 0);
    const qsizetype thumbnailEnd = thumbnailStart + thumbnail.size();
    // The thumbnail closes with its own end-of-image marker. A file cut right after it therefore
    // ends like a finished JPEG, which is what "after-thumbnail.jpg" puts to the test.
    ASSERT_TRUE(thumbnail.endsWith("\xFF\xD9"));
    // The search for the start-of-scan marker begins after the thumbnail because the thumbnail,
    // being a whole JPEG, has such a marker too.
    const qsizetype scan = jpeg.indexOf("\xFF\xDA", thumbnailEnd);
    ASSERT_GT(scan, thumbnailEnd);
    // Enough image data that the cut halfway through it is well away from both the headers and the
    // end marker.
    ASSERT_GT(jpeg.size() - scan, 1000);

    const QByteArray cut = "426 Imagen incompleta";
    const QByteArray stored = "226 Recibida";
    // The cuts move from inside the thumbnail to one byte before the end. What follows a complete
    // picture decides the rest: padding or foreign text is accepted, but a second JPEG that has
    // begun must be complete as well, even if only its last byte is missing.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QByteArray reply;
    } cases[] = {
        { "in-thumbnail.jpg", jpeg.left(thumbnailStart + thumbnail.size() / 2), cut },
        { "after-thumbnail.jpg", jpeg.left(thumbnailEnd), cut },
        { "after-thumbnail-padded.jpg", jpeg.left(thumbnailEnd) + QByteArray(64, '\0'), cut },
        { "before-scan.jpg", jpeg.left(scan), cut },
        { "mid-image.jpg", jpeg.left(scan + (jpeg.size() - scan) / 2), cut },
        { "one-short.jpg", jpeg.chopped(1), cut },
        { "second-cut.jpg", jpeg + second.left(second.size() / 2), cut },
        { "second-one-short.jpg", jpeg + second.chopped(1), cut },
        // A trailer of a program's own after the whole picture (Photo Mechanic writes one).
        { "trailing-text.jpg", jpeg + "trailer", stored },
        { "whole.jpg", jpeg, stored },
        { "padded.JPEG", jpeg + QByteArray(100, '\0') + QByteArray(40, '\xFF'), stored },
        { "two-pictures.jpg", jpeg + second, stored },
        { "two-pictures-padded.jpg", jpeg + QByteArray(8, '\0') + second + QByteArray(3, '\0'),
            stored },
    };
    Ftpd server(m_folder);
    ASSERT_EQ(server.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    QStringList expected;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString upload = m_dir.write(QStringLiteral("upload/") + name, c.bytes);
        const ToolResult result = curl({ QStringLiteral("-v"), QStringLiteral("-T"), upload,
            url(server.port(), QStringLiteral("/DCIM/") + name) });
        // With "-v" curl prints each server reply on standard error after "< ". Including the line
        // end in the match means the reply must be exactly this text, with nothing after it.
        EXPECT_TRUE(result.err.contains(QByteArray("< " + c.reply + "\r\n")))
            << result.err.toStdString();
        if (c.reply == stored) {
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(m_dir.read(QStringLiteral("dest/") + name), c.bytes);
            expected.append(name);
        } else {
            EXPECT_NE(result.exitCode, 0);
            EXPECT_FALSE(QFileInfo::exists(m_folder + QLatin1Char('/') + name));
        }
        // Nothing under the final name of a cut upload, no temporary file left behind.
        expected.sort();
        // Compared after every upload, not just at the end, so a leftover is pinned to the case
        // that caused it. `expected` is sorted first because the cases do not run in alphabetical
        // order.
        EXPECT_EQ(TetherTest::entries(m_folder), expected);
    }
}

// The offsets of the top-level boxes of an ISO media file, the end included.
QList<qsizetype> topLevelBoxStarts(const QByteArray &bytes)
{
    QList<qsizetype> starts { 0 };
    // A box header takes eight bytes, a 32-bit size and a four-letter type; with fewer bytes left
    // there is no further box to read.
    while (starts.last() + 8 <= bytes.size()) {
        const auto *at = reinterpret_cast<const uchar *>(bytes.constData() + starts.last());
        // Box sizes are big-endian, so each byte shifts the earlier ones up: 00 00 00 18 gives 24.
        // With a first box of 24 bytes and a second of 100, the result is { 0, 24, 124 }.
        const auto number = [at](int from, int width) {
            quint64 value = 0;
            for (int i = from; i < from + width; ++i)
                value = value << 8 | at[i];
            return qsizetype(value);
        };
        // A size of 1 is followed by a 64-bit size.
        qsizetype size = number(0, 4);
        if (size == 1 && starts.last() + 16 <= bytes.size())
            size = number(8, 8);
        // A size counts its own header, so less than 8 is no ordinary box length. Stopping here
        // also keeps the walk from standing still on a size of 0.
        if (size < 8)
            break;
        // A box claiming more than the file holds yields a start past the end. The caller notices
        // by comparing the last entry with the file size.
        starts.append(starts.last() + size);
    }
    return starts;
}

TEST_F(FtpClients, CurlUploadsCutAnywhereInARawAreNeverStored)
{
    // Real RAW and HEIF files. (The RW2 samples are left out: their strips name the sensor data
    // the samples were stripped of, so even the whole file names bytes it does not hold.)
    const QStringList samples { QStringLiteral("raw-with-preview/preview1600.cr2"),
        QStringLiteral("raw-with-preview/preview1600.dng"), QStringLiteral("exiftool/CanonRaw.cr2"),
        QStringLiteral("exiftool/Nikon.nef"), QStringLiteral("exiftool/DNG.dng"),
        QStringLiteral("exiftool/PhaseOne.iiq"), QStringLiteral("exiftool/CanonRaw.cr3"),
        QStringLiteral("exiftool/QuickTime.heic") };
    const QByteArray cut = "426 Imagen incompleta";
    const QByteArray stored = "226 Recibida";
    struct Case
    {
        QString name;
        QByteArray bytes;
        QByteArray reply;
    };
    QList<Case> cases;
    for (const QString &sample : samples) {
        QFile file(fixturePath(sample));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sample.toStdString();
        const QByteArray whole = file.readAll();
        // Keeps the shares below apart from the six-byte header cut: even a quarter of 600 bytes
        // is 150.
        ASSERT_GT(whole.size(), 600) << sample.toStdString();
        const QString name = QFileInfo(sample).fileName();
        // The label goes in front so that the name still ends in the sample's extension, and files
        // cut from one sample do not collide.
        const auto add = [&](const QString &label, qsizetype length, const QByteArray &reply) {
            cases.append({ label + QLatin1Char('-') + name, whole.left(length), reply });
        };
        add(QStringLiteral("whole"), whole.size(), stored);
        // Six bytes stop inside the very first header, as a TIFF header and a box header both take
        // eight.
        add(QStringLiteral("header"), 6, cut);
        add(QStringLiteral("quarter"), whole.size() / 4, cut);
        add(QStringLiteral("half"), whole.size() / 2, cut);
        add(QStringLiteral("nine-tenths"), whole.size() * 9 / 10, cut);
        if (name.endsWith(QLatin1String(".cr3")) || name.endsWith(QLatin1String(".heic"))) {
            // Cut where a box ends and the next would begin: after the "ftyp" box, and before
            // the last box.
            const QList<qsizetype> starts = topLevelBoxStarts(whole);
            // Confirms that the boxes add up exactly to the file, without which the cuts below
            // would not fall on box borders.
            ASSERT_EQ(starts.last(), whole.size()) << sample.toStdString();
            // Four entries mean at least three boxes. With { 0, a, b, end } the two cuts are at a
            // and b; with only two boxes both would land on the same offset.
            ASSERT_GE(starts.size(), 4) << sample.toStdString();
            add(QStringLiteral("after-ftyp"), starts.at(1), cut);
            // The last entry is the end of the file, so the one before it is where the last box
            // starts.
            add(QStringLiteral("before-last-box"), starts.at(starts.size() - 2), cut);
        }
    }
    // Made-up structures: an IFD chain that loops back on itself, a strip past the end.
    QByteArray loop("II*\0\x08\0\0\0", 8);
    // Two entries follow in this directory, which starts at offset 8. The lengths are passed
    // explicitly because the literals contain zero bytes, at which a plain C string would end.
    loop += QByteArray("\x02\0", 2);
    loop += QByteArray("\x11\x01\x04\0\x01\0\0\0\x00\x10\0\0", 12); // StripOffsets 4096
    loop += QByteArray("\x17\x01\x04\0\x01\0\0\0\x10\0\0\0", 12); // StripByteCounts 16
    loop += QByteArray("\x08\0\0\0", 4); // the next IFD is this one
    loop += QByteArray(64, '\0');
    cases.append({ QStringLiteral("looping.nef"), loop, cut });
    // The structure takes 8 + 2 + 12 + 12 + 4 = 38 bytes, and its strip ends at 4096 + 16 = 4112.
    // The first file has just 38 + 64 = 102 bytes and counts as cut; this one is filled up to
    // exactly 4112 and is stored, although its directory chain still loops. Both need the server
    // to stop following the chain.
    QByteArray looping = loop.left(38) + QByteArray(4096 + 16 - 38, '\0');
    cases.append({ QStringLiteral("looping-whole.nef"), looping, stored });
    // A box that says it is larger than the file.
    cases.append({ QStringLiteral("long-box.cr3"),
        QByteArray("\0\0\0\x10"
                   "ftypcrx \0\0\0\x01"
                   "\xFF\xFF\xFF\xF0mdat",
            24),
        cut });

    Ftpd server(m_folder);
    ASSERT_EQ(server.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    QStringList expected;
    for (const Case &c : std::as_const(cases)) {
        SCOPED_TRACE(c.name.toStdString());
        const QString upload = m_dir.write(QStringLiteral("upload/") + c.name, c.bytes);
        const ToolResult result = curl({ QStringLiteral("-v"), QStringLiteral("-T"), upload,
            url(server.port(), QStringLiteral("/DCIM/") + c.name) });
        EXPECT_TRUE(result.err.contains(QByteArray("< " + c.reply + "\r\n")))
            << result.err.toStdString();
        if (c.reply == stored) {
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(m_dir.read(QStringLiteral("dest/") + c.name), c.bytes);
            expected.append(c.name);
        } else {
            // No separate look for the refused name is needed: the comparison of the whole folder
            // below would show it.
            EXPECT_NE(result.exitCode, 0);
        }
        // Nothing under the final name of a cut upload, no temporary file left behind.
        expected.sort();
        EXPECT_EQ(TetherTest::entries(m_folder), expected);
    }
}

TEST_F(FtpClients, CurlIsRefusedEncryptionAndNeverWritesThroughALink)
{
    Ftpd server(m_folder);
    ASSERT_EQ(server.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    // "--ssl-reqd" makes curl insist on encryption and give up when the server declines. The
    // folder listing at the end of the test shows that "a.jpg" was not sent in the clear instead.
    ToolResult result = curl({ QStringLiteral("-v"), QStringLiteral("--ssl-reqd"),
        QStringLiteral("-T"), samplePath(), url(server.port(), QStringLiteral("/a.jpg")) });
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.err.contains("502 Sin cifrado: usa FTP normal en la cámara"))
        << result.err.toStdString();

    // The link occupies the name "link.jpg", so the upload gets the next number, and both the link
    // and the file it points to remain as they were.
    const QString outside = m_dir.write(QStringLiteral("outside.jpg"), "outside");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                  QFile::encodeName(m_folder + QStringLiteral("/link.jpg")).constData()),
        0);
    result = curl(
        { QStringLiteral("-T"), samplePath(), url(server.port(), QStringLiteral("/link.jpg")) });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(m_dir.read(QStringLiteral("outside.jpg")), "outside");
    EXPECT_TRUE(QFileInfo(m_folder + QStringLiteral("/link.jpg")).isSymLink());
    EXPECT_EQ(
        runTool(QStringLiteral("cmp"), { samplePath(), m_folder + QStringLiteral("/link-2.jpg") })
            .exitCode,
        0);
    EXPECT_EQ(TetherTest::entries(m_folder), (QStringList { "link-2.jpg", "link.jpg" }));
}

TEST_F(FtpClients, FtplibGetsTheRepliesOfEveryRefusal)
{
    Ftpd server(m_folder);
    ASSERT_EQ(server.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    const ToolResult result = python({ QStringLiteral("replies"), QString::number(server.port()),
        user, password, samplePath() });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject replies = QJsonDocument::fromJson(result.out).object();
    // Objects are compared whole, so a reply that is absent or additional fails as much as a wrong
    // text. An empty file is refused as a JPEG but accepted as ".tmp", whose size of 0 is checked
    // below.
    const QJsonObject expected {
        { "truncated", "426 Imagen incompleta" },
        { "emptyJpeg", "451 Archivo vacío" },
        { "emptyTmp", "226 Recibida" },
        { "climbing", "226 Recibida" },
        { "delete", "250 Vale" },
        { "portElsewhere", "501 PORT no válido" },
        { "portLow", "501 PORT no válido" },
        { "auth", "502 Sin cifrado: usa FTP normal en la cámara" },
        { "retrieve", "502 No disponible" },
        { "mkd", "257 \"/DCIM\" creada" },
        { "cwd", "250 Vale" },
        { "pwd", "257 \"/DCIM\" es la carpeta actual" },
        { "feat", "211-Funciones\n PASV\n EPSV\n UTF8\n211 Fin" },
        { "longLine", "500 Línea demasiado larga" },
        { "longLineThen", "" },
    };
    EXPECT_EQ(replies, expected) << result.out.toStdString();
    // "../x.jpg" landed in the folder, and DELE kept it; nothing was made for MKD.
    EXPECT_EQ(TetherTest::entries(m_folder), (QStringList { "empty.tmp", "x.jpg" }));
    EXPECT_EQ(QFileInfo(m_folder + QStringLiteral("/empty.tmp")).size(), 0);
    // The parent directory holds nothing but "dest", so "../x.jpg" did not climb out of the
    // folder.
    EXPECT_EQ(TetherTest::entries(m_dir.path()), (QStringList { "dest" }));
}

TEST_F(FtpClients, TenWrongPasswordsBlockTheAddress)
{
    Ftpd server(m_folder);
    ASSERT_EQ(server.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    const ToolResult result
        = python({ QStringLiteral("wrong"), QString::number(server.port()), user });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The script's report must have 3 + 6 + 2 = 11 entries in exactly this order, the last two
    // being connections that closed without a reply.
    QJsonArray expected;
    for (int i = 0; i < 3; ++i)
        expected.append(QStringLiteral("421 Demasiados intentos"));
    for (int i = 0; i < 6; ++i)
        expected.append(QStringLiteral("530 Usuario o contraseña incorrectos"));
    expected.append(QStringLiteral("EOFError"));
    expected.append(QStringLiteral("EOFError"));
    EXPECT_EQ(QJsonDocument::fromJson(result.out).array(), expected) << result.out.toStdString();
    const auto warning = [](const QString &text) {
        return QJsonObject { { QStringLiteral("event"), QStringLiteral("warning") },
            { QStringLiteral("text"), text } };
    };
    // These are the first two events after "ready", so no "client" event was reported ahead of
    // them for a client that never gave the right password.
    EXPECT_EQ(server.nextEvents(2),
        (QList<QJsonObject> {
            warning(QStringLiteral("Contraseña incorrecta varias veces desde 127.0.0.1. Si no es "
                                   "tu cámara, revisa quién está en esta red.")),
            warning(QStringLiteral("Bloqueada 10 minutos la dirección 127.0.0.1: ha fallado 10 "
                                   "veces la contraseña. Si no es tu cámara, alguien de esta red "
                                   "está intentando entrar.")) }));
}

TEST_F(FtpClients, ABusyPortIsNamed)
{
    Ftpd first(m_folder);
    ASSERT_EQ(first.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    Ftpd second(m_folder);
    // Passing the port explicitly makes start() return the failure at once instead of moving on to
    // another port.
    const QJsonObject failed = second.start(first.port());
    EXPECT_EQ(failed.keys(), (QStringList { QStringLiteral("event"), QStringLiteral("text") }));
    EXPECT_EQ(failed.value(QStringLiteral("event")), QStringLiteral("failed"));
    // Another port is proposed than the busy one.
    const QRegularExpressionMatch message
        = QRegularExpression(QStringLiteral("^El puerto (\\d+) está ocupado por otra app\\. Prueba "
                                            "con otro \\(p\\. ej\\. (\\d+)\\) y ponlo también "
                                            "en la cámara\\.$"))
              .match(failed.value(QStringLiteral("text")).toString());
    ASSERT_TRUE(message.hasMatch())
        << failed.value(QStringLiteral("text")).toString().toStdString();
    // The first number in the message must be the port that was asked for; the second is the
    // proposal, which has to differ from it and be at least 2121.
    EXPECT_EQ(message.captured(1).toInt(), first.port());
    EXPECT_NE(message.captured(2).toInt(), first.port());
    EXPECT_GE(message.captured(2).toInt(), 2121);
    // The failed server has to end by itself, and its exit code is only meaningful once it has.
    // The retry in start() relies on the same behaviour.
    ASSERT_TRUE(second.process().waitForFinished(kClientWaitMs));
    EXPECT_EQ(second.process().exitCode(), 1);
}

TEST_F(FtpClients, TerminatingMidUploadLeavesNoTemporaryFile)
{
    Ftpd server(m_folder);
    ASSERT_EQ(server.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    // Run as a separate process because the server has to be stopped while this client is still
    // connected and in the middle of its upload.
    QProcess client;
    client.start(QStringLiteral("python3"),
        { QStringLiteral(KAVLO_TESTS_DIR "/tether/ftp_client.py"), QStringLiteral("hold"),
            QString::number(server.port()), user, password });
    QDeadlineTimer deadline(kClientWaitMs);
    while (!client.canReadLine() && client.waitForReadyRead(int(deadline.remainingTime()))) { }
    ASSERT_EQ(client.readLine(), "uploading\n") << client.readAllStandardError().toStdString();
    // "uploading" only tells what the client did. Waiting until the single ".kavlo-….part" file
    // holds 100000 bytes makes sure there is a temporary file to clean up when the server is
    // stopped.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const QStringList names = TetherTest::entries(m_folder);
            return names.size() == 1 && names.at(0).startsWith(QLatin1String(".kavlo-"))
                && names.at(0).endsWith(QLatin1String(".part"))
                && QFileInfo(m_folder + QLatin1Char('/') + names.at(0)).size() == 100000;
        },
        kClientWaitMs));
    server.process().terminate();
    ASSERT_TRUE(server.process().waitForFinished(kClientWaitMs));
    // A process ended by the signal itself would count as crashed. A normal exit with code 0 shows
    // that the server handled the request to stop and had the chance to remove its file.
    EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process().exitCode(), 0);
    EXPECT_EQ(TetherTest::entries(m_folder), QStringList());
    // Closing the client's standard input lets a script waiting on it go on to its end. How it
    // exits is not checked, as its server has gone.
    client.closeWriteChannel();
    client.waitForFinished(kClientWaitMs);
}

TEST_F(FtpClients, AResetDataConnectionLeavesNoTemporaryFile)
{
    Ftpd server(m_folder);
    ASSERT_EQ(server.start().value(QStringLiteral("event")), QStringLiteral("ready"));
    // Both rounds use the same server, so it must survive the first reset. Each round also counts
    // on an empty folder, because it waits for exactly one file to appear.
    for (const QString &name : { QStringLiteral("held.nef"), QStringLiteral("held.jpg") }) {
        SCOPED_TRACE(name.toStdString());
        QProcess client;
        client.start(QStringLiteral("python3"),
            { QStringLiteral(KAVLO_TESTS_DIR "/tether/ftp_client.py"), QStringLiteral("reset"),
                QString::number(server.port()), user, password, name });
        // Every call has a fresh 20 s, shared by all the pieces of one line; after a timeout the
        // line comes back empty or incomplete and the comparison fails.
        const auto nextLine = [&client] {
            QDeadlineTimer deadline(kClientWaitMs);
            while (
                !client.canReadLine() && client.waitForReadyRead(int(deadline.remainingTime()))) { }
            return client.readLine();
        };
        ASSERT_EQ(nextLine(), "uploading\n") << client.readAllStandardError().toStdString();
        // The whole block has reached the temporary file: the upload is under way.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                const QStringList names = TetherTest::entries(m_folder);
                return names.size() == 1 && names.at(0).startsWith(QLatin1String(".kavlo-"))
                    && QFileInfo(m_folder + QLatin1Char('/') + names.at(0)).size() == 100000;
            },
            kClientWaitMs));
        // The script waits for this line before it goes on, so the connection is not reset until
        // the temporary file has been seen on disk.
        client.write("\n");
        EXPECT_EQ(QString::fromUtf8(nextLine()), QStringLiteral("426 Conexión cortada\n"))
            << client.readAllStandardError().toStdString();
        // Gone by the time the camera hears the reply, with its control connection still open.
        EXPECT_EQ(TetherTest::entries(m_folder), QStringList());
        // Done only after the folder was checked, so the removal cannot be put down to the client
        // having quit.
        client.closeWriteChannel();
        EXPECT_TRUE(client.waitForFinished(kClientWaitMs));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    }
}

} // namespace
