// kavlo-probe's upload commands: the whole road from the send menu to the server, with the
// store written, the toasts shown and no password on disk.

#include "UploadTestServers.h"
#include "UploadTestSupport.h"

#include "support/Tools.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

using UploadTest::fileBytes;
using UploadTest::filesHolding;

// Runs the probe three times with the same server options and data folder: it sends two photos,
// sends one of them again, then runs uploadcheck. The second run can only know the photo was sent
// from what the first left on disk, since each run is a process of its own.
TEST(ProbeUpload, SendsTheFolderPhotosAndRecordsThem)
{
    QString why;
    FtpTestServer *server = FtpTestServer::shared(FtpTestServer::Kind::ftp, &why);
    if (!server)
        GTEST_SKIP() << why.toStdString();
    TempDir dir;
    const QString one
        = dir.copy(fixturePath(QStringLiteral("exiftool/Nikon.jpg")), QStringLiteral("uno.jpg"));
    const QString two
        = dir.copy(fixturePath(QStringLiteral("exiftool/XMP.jpg")), QStringLiteral("dos.jpg"));
    // The server is shared between tests, so the photos go to a folder of their own: "p-" and the
    // first ten hex digits of a new UUID. A file of the same name left by another test cannot then
    // pass for this one's.
    const QString folder
        = QStringLiteral("p-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    // Passed to all three runs, because a new id would make the second run's server a different
    // one. The result is compared as text, so the upper-case form matters.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QStringList common { QStringLiteral("--id"), id, QStringLiteral("--name"),
        QStringLiteral("Prensa"), QStringLiteral("--proto"), QStringLiteral("ftp"),
        QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
        QString::number(server->port()), QStringLiteral("--user"), server->user(),
        QStringLiteral("--password"), server->password(), QStringLiteral("--folder"), folder };
    // Keeps the store inside the temporary folder, where the test can read it back and search it
    // for the password. The three runs share it, and the user's own data is left alone.
    const QStringList environment { QStringLiteral("XDG_DATA_HOME=")
        + dir.filePath(QStringLiteral("data")) };

    const ToolResult run = runProbe(
        QStringList { QStringLiteral("upload") } + common + QStringList { one, two }, environment);
    // The checks below read the JSON on standard output, so a failed run stops here and shows its
    // error output instead.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(result.value(QStringLiteral("server")).toString(), id);
    const QJsonArray jobs = result.value(QStringLiteral("jobs")).toArray();
    ASSERT_EQ(jobs.size(), 2) << run.out.toStdString();
    for (const QJsonValue &job : jobs) {
        EXPECT_EQ(job[QStringLiteral("status")].toString(), QStringLiteral("done"));
        EXPECT_EQ(job[QStringLiteral("attempts")].toInt(), 1);
        // A key that is missing gives an undefined value, for which isNull() is false: the probe
        // has to write "error" as an explicit null.
        EXPECT_TRUE(job[QStringLiteral("error")].isNull());
    }
    // Comparing whole arrays fixes the order and the number of toasts as well as their words, so
    // an extra toast fails the test.
    EXPECT_EQ(result.value(QStringLiteral("toasts")).toArray(),
        (QJsonArray { QStringLiteral("2 imágenes a la cola de «Prensa»"),
            QStringLiteral("Envío terminado: 2 imágenes en «Prensa»") }));
    // The server's root is a folder on this machine, so the received file is read straight from
    // disk and compared byte by byte with the one sent.
    EXPECT_EQ(fileBytes(server->root() + QLatin1Char('/') + folder + QStringLiteral("/uno.jpg")),
        fileBytes(one));
    EXPECT_EQ(fileBytes(server->root() + QLatin1Char('/') + folder + QStringLiteral("/dos.jpg")),
        fileBytes(two));

    const QByteArray store = fileBytes(dir.filePath(QStringLiteral("data/kavlo/envios.json")));
    EXPECT_TRUE(store.contains(id.toLatin1())) << store.constData();
    EXPECT_TRUE(store.contains("uno.jpg|"));
    // Searches the whole temporary folder and not just the store, so that a password written to
    // any other file under it is found too.
    EXPECT_TRUE(filesHolding(dir.path(), server->password().toUtf8()).isEmpty());

    // Sent already: nothing is queued again.
    const ToolResult again = runProbe(
        QStringList { QStringLiteral("upload") } + common + QStringList { one }, environment);
    // An array of just this toast also shows that the queued and finished toasts of the first run
    // did not come again.
    EXPECT_EQ(QJsonDocument::fromJson(again.out).object().value(QStringLiteral("toasts")).toArray(),
        QJsonArray { QStringLiteral("Ya estaban enviadas a «Prensa»") })
        << again.out.toStdString();

    const ToolResult check
        = runProbe(QStringList { QStringLiteral("uploadcheck") } + common, environment);
    // A null message is the success answer. Output that is not JSON gives an undefined value here,
    // which is not null, so it fails the test as well.
    EXPECT_TRUE(
        QJsonDocument::fromJson(check.out).object().value(QStringLiteral("message")).isNull())
        << check.out.toStdString();
}

// Host, port and user are those of the running server and only the password differs, so the
// failure can come from nothing but the login.
TEST(ProbeUpload, AWrongPasswordFailsAtOnceWithItsToast)
{
    QString why;
    FtpTestServer *server = FtpTestServer::shared(FtpTestServer::Kind::ftp, &why);
    if (!server)
        GTEST_SKIP() << why.toStdString();
    TempDir dir;
    const QString one
        = dir.copy(fixturePath(QStringLiteral("exiftool/Nikon.jpg")), QStringLiteral("uno.jpg"));
    const ToolResult run
        = runProbe({ QStringLiteral("upload"), QStringLiteral("--name"), QStringLiteral("Club"),
                       QStringLiteral("--proto"), QStringLiteral("ftp"), QStringLiteral("--host"),
                       QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                       QString::number(server->port()), QStringLiteral("--user"), server->user(),
                       QStringLiteral("--password"), QStringLiteral("mala"), one },
            { QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data")) });
    // A failed upload still ends with exit code 0: the failure is told in the JSON, and another
    // code would mean that the probe itself did not work.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(run.out).object();
    // With no jobs at all this becomes an empty object, and the comparisons below fail on empty
    // values.
    const QJsonObject job = result.value(QStringLiteral("jobs")).toArray().at(0).toObject();
    EXPECT_EQ(job.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    // One attempt, so a refused login is not tried again the way a broken connection may be.
    EXPECT_EQ(job.value(QStringLiteral("attempts")).toInt(), 1);
    EXPECT_EQ(job.value(QStringLiteral("error")).toString(),
        QStringLiteral("usuario o contraseña incorrectos"));
    EXPECT_EQ(result.value(QStringLiteral("toasts")).toArray().last().toString(),
        QStringLiteral("No se pudo enviar a «Club»: usuario o contraseña incorrectos"));
}
