// A restore puts the copy's upload passwords into a real Secret Service (a private D-Bus session
// with GNOME Keyring), under the upper-case account the upload store reads, read back with
// secret-tool.

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The copy is made by the probe; its passwords file is added afterwards with a lower-case key, a
// key that is no identifier and an empty password for an account that held one.
const char *const script = R"SH(
set -u
printf 'llavero' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
upper=0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D
emptied=11111111-2222-4333-8444-555555555555
"$PROBE" keychain set "$emptied" antigua >/dev/null
"$PROBE" backup make --to "$ARCHIVE" >/dev/null
/usr/bin/python3 - "$ARCHIVE" "$PW" <<'PY'
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "a") as archive:
    archive.writestr("Kavlo copia/contrasenas.json", json.dumps({
        "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d": sys.argv[2],
        "no-es-un-uuid": "x",
        "11111111-2222-4333-8444-555555555555": ""}))
PY
echo "restore=$("$PROBE" backup restore "$ARCHIVE" --secret-service)"
echo "upper=$(secret-tool lookup service com.morvek.kavlo.ftp account "$upper")"
echo "lower=$(secret-tool lookup service com.morvek.kavlo.ftp account "${upper,,}")"
echo "bad=$(secret-tool lookup service com.morvek.kavlo.ftp account no-es-un-uuid)"
echo "emptied=$(secret-tool lookup service com.morvek.kavlo.ftp account "$emptied")"
)SH";

QString valueOf(const QString &output, const QString &key)
{
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("<missing>");
}

} // namespace

TEST(BackupSecretService, RestoredPasswordsLandUnderTheUpperCaseAccount)
{
    for (const QString &tool : { QStringLiteral("dbus-run-session"),
             QStringLiteral("gnome-keyring-daemon"), QStringLiteral("secret-tool") }) {
        if (!hasTool(tool))
            GTEST_SKIP() << "no " << tool.toStdString();
    }
    TempDir home;
    const QString password = QStringLiteral("clave del servidor ñ");
    const ToolResult run = runTool(QStringLiteral("dbus-run-session"),
        { QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"),
            QString::fromUtf8(script) },
        {},
        { QStringLiteral("HOME=") + home.path(),
            QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data")),
            QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
            QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral("cache")),
            QStringLiteral("XDG_RUNTIME_DIR=") + home.mkdir(QStringLiteral("runtime")),
            QStringLiteral("PROBE=" KAVLO_PROBE_PATH),
            QStringLiteral("ARCHIVE=") + home.filePath(QStringLiteral("copia.zip")),
            QStringLiteral("PW=") + password },
        // Three starts of the probe on a loaded machine.
        240000);
    ASSERT_TRUE(run.started);
    const QString output = QString::fromUtf8(run.out);
    SCOPED_TRACE(output.toStdString() + run.err.toStdString());
    const QJsonObject restored
        = QJsonDocument::fromJson(valueOf(output, QStringLiteral("restore")).toUtf8()).object();
    EXPECT_EQ(restored.value(QStringLiteral("ok")), QJsonValue(true));
    EXPECT_EQ(valueOf(output, QStringLiteral("upper")), password);
    EXPECT_EQ(valueOf(output, QStringLiteral("lower")), QString());
    EXPECT_EQ(valueOf(output, QStringLiteral("bad")), QString());
    EXPECT_EQ(valueOf(output, QStringLiteral("emptied")), QString());
}
