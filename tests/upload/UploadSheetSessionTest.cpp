// The real application on an X server with one server in "envios.json", an anonymous local FTP
// server: Ctrl+Shift+U opens the upload window at its size, Ctrl+Return closes it and sends the
// current photo, which arrives byte for byte and is entered in the sent ledger.

#include "UploadTestSupport.h"

#include "support/AppSession.h"
#include "support/TempDir.h"

#include "upload/UploadServer.h"
#include "upload/UploadStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

using UploadTest::fileBytes;

namespace {

// pyftpdlib for the anonymous user over `root`; the port it listens on, 0 when it did not start.
int startAnonymousFtp(QProcess &process, const TempDir &dir, const QString &root)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(KAVLO_TESTS_DIR "/upload/ftp_server.py"), QStringLiteral("--root"), root,
            QStringLiteral("--user"), QStringLiteral("anonymous"), QStringLiteral("--password"),
            QString(), QStringLiteral("--log"), dir.filePath(QStringLiteral("ftp.log")) });
    if (!process.waitForStarted(30000))
        return 0;
    while (process.state() == QProcess::Running) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("ready ")))
                return line.mid(6).toInt();
        }
        if (!process.waitForReadyRead(30000))
            return 0;
    }
    return 0;
}

} // namespace

TEST(UploadSheetSession, ShortcutsOpenTheWindowAndSendTheCurrentPhoto)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"), QStringLiteral("import pyftpdlib") })
        != 0) {
        GTEST_SKIP() << "pyftpdlib is not installed";
    }
    TempDir ftp;
    const QString root = ftp.mkdir(QStringLiteral("root"));
    QProcess server;
    const int port = startAnonymousFtp(server, ftp, root);
    ASSERT_GT(port, 0) << server.readAllStandardError().toStdString();

    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(writeColourPhotos(dir, QSize(300, 200)));
    UploadServer target;
    target.name = QStringLiteral("Prensa local");
    target.proto = UploadProto::ftp;
    target.host = QStringLiteral("127.0.0.1");
    target.port = port;
    target.folder = QStringLiteral("/llegadas");
    const QString envios = app.home().filePath(QStringLiteral("data/kavlo/envios.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(envios).absolutePath()));
    UploadStore(envios).setServers({ target });
    ASSERT_TRUE(QFile::exists(envios));

    const QString photo = dir + QStringLiteral("/IMG_1.jpg");
    const QString arrival = root + QStringLiteral("/llegadas/IMG_1.jpg");
    const ToolResult session = app.run(QStringLiteral("app/upload-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            envios, arrival });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("upload")), QStringLiteral("shown"));
    EXPECT_EQ(seen.value(QStringLiteral("size")), QStringLiteral("980x720"));
    EXPECT_EQ(seen.value(QStringLiteral("send")), QStringLiteral("hidden"));
    EXPECT_EQ(seen.value(QStringLiteral("arrived")), QStringLiteral("yes"));
    EXPECT_EQ(seen.value(QStringLiteral("ledger")), QStringLiteral("1"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // Equal byte for byte, as cmp sees it; the ledger names the photo under the server.
    EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), { photo, arrival }), 0);
    const QByteArray sent = fileBytes(photo);
    ASSERT_FALSE(sent.isEmpty());
    const UploadStore stored(envios);
    EXPECT_TRUE(stored.sent()
                    .value(target.idText())
                    .contains(UploadStore::sentKey(photo, QFileInfo(photo).size())));
    EXPECT_EQ(stored.lastServer(), target.id);
}
