// Upload passwords in a real Secret Service: a private D-Bus session with GNOME Keyring, read
// back with secret-tool. The password is found under the service and account attributes, is
// replaced in place, is cleared by an empty password, and no file holds it in clear.

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Each step prints one key=value line for valueOf to pick out. The daemon must be running and
// unlocked before the first set, and its own output is discarded so it cannot mix with those
// lines. Passwords and the probe's path come in through the environment, so no quoting is needed
// in the script text, and set -u ends the run if one is missing. The items count takes the lines
// of the search that open with "[/", one for each stored item.
const char *const script = R"SH(
set -u
printf 'llavero' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
account=0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D
"$PROBE" keychain set "$account" "$PW1"
echo "lookup1=$(secret-tool lookup service com.morvek.kavlo.ftp account "$account")"
"$PROBE" keychain set "$account" "$PW2"
echo "lookup2=$(secret-tool lookup service com.morvek.kavlo.ftp account "$account")"
echo "items=$(secret-tool search --all service com.morvek.kavlo.ftp account "$account" 2>&1 | grep -c '^\[/')"
echo "get=$("$PROBE" keychain get "$account")"
echo "infiles=$(grep -rlF -- "$PW2" "$HOME" | wc -l)"
"$PROBE" keychain clear "$account"
echo "lookup3=$(secret-tool lookup service com.morvek.kavlo.ftp account "$account")"
echo "get3=$("$PROBE" keychain get "$account")"
)SH";

// Gives the rest of the first line that starts with the key and "=". Including the sign keeps
// "get" from matching "get3=...". A key never printed gives "<missing>", which sets it apart from
// one printed with an empty value, as lookup3 must be.
QString valueOf(const QString &output, const QString &key)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("<missing>");
}

} // namespace

TEST(KeychainSecretService, StoresReplacesAndClearsThroughLibsecret)
{
    for (const QString &tool : { QStringLiteral("dbus-run-session"),
             QStringLiteral("gnome-keyring-daemon"), QStringLiteral("secret-tool") }) {
        if (!hasTool(tool))
            GTEST_SKIP() << "no " << tool.toStdString();
    }
    TempDir home;
    // Spaces and a letter outside ASCII check that the password survives arguments, storage and
    // lookup unchanged.
    const QString password1 = QStringLiteral("primera contraseña ñ");
    const QString password2 = QStringLiteral("segunda-clave-7");
    // The bus lasts only as long as the bash it runs. HOME and both XDG folders lie in the
    // temporary folder, which keeps the user's own keyring out of the test and lets the script's
    // search of HOME cover the files written there.
    const ToolResult run = runTool(QStringLiteral("dbus-run-session"),
        { QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"),
            QString::fromUtf8(script) },
        {},
        { QStringLiteral("HOME=") + home.path(),
            QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data")),
            QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
            QStringLiteral("PROBE=" KAVLO_PROBE_PATH), QStringLiteral("PW1=") + password1,
            QStringLiteral("PW2=") + password2 },
        // Six starts of the probe under a loaded machine.
        240000);
    ASSERT_TRUE(run.started);
    const QString output = QString::fromUtf8(run.out);
    SCOPED_TRACE(output.toStdString() + run.err.toStdString());
    EXPECT_EQ(valueOf(output, QStringLiteral("lookup1")), password1);
    EXPECT_EQ(valueOf(output, QStringLiteral("lookup2")), password2);
    // One item after two sets: the second password took the place of the first instead of joining
    // it.
    EXPECT_EQ(valueOf(output, QStringLiteral("items")), QStringLiteral("1"));
    EXPECT_EQ(QJsonDocument::fromJson(valueOf(output, QStringLiteral("get")).toUtf8())
                  .object()
                  .value(QStringLiteral("password")),
        QJsonValue(password2));
    // Counts the files under HOME that contain the second password as plain text.
    EXPECT_EQ(valueOf(output, QStringLiteral("infiles")), QStringLiteral("0"));
    // Empty, not "<missing>": the line was printed and the lookup found nothing.
    EXPECT_EQ(valueOf(output, QStringLiteral("lookup3")), QString());
    // An absent key would be undefined, for which isNull() is false, so the probe has to print an
    // explicit null. A lost or broken line fails here too.
    EXPECT_TRUE(QJsonDocument::fromJson(valueOf(output, QStringLiteral("get3")).toUtf8())
                    .object()
                    .value(QStringLiteral("password"))
                    .isNull());
}

TEST(KeychainSecretService, WithoutASessionBusThereIsNoPassword)
{
    // The address names a socket that does not exist, and the empty DISPLAY keeps D-Bus from
    // starting a bus through X instead.
    const ToolResult run
        = runProbe({ QStringLiteral("keychain"), QStringLiteral("get"), QStringLiteral("ACCOUNT") },
            { QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"),
                QStringLiteral("DISPLAY=") });
    // Reading without a keyring still exits with 0; the null password is the answer.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(
        QJsonDocument::fromJson(run.out).object().value(QStringLiteral("password")).isNull())
        << run.out.toStdString();
}

// A password that could not be kept is a failure the probe reports, as the window does.
TEST(KeychainSecretService, WithoutASessionBusSettingAPasswordFailsAndSaysWhy)
{
    const QStringList noBus { QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"),
        QStringLiteral("DISPLAY=") };
    struct Case
    {
        QStringList arguments;
        QString message;
    };
    // Setting and clearing share the first half of the message and differ in the last word,
    // "guardado" or "borrado", so each must report its own action.
    const Case cases[] = {
        { { QStringLiteral("keychain"), QStringLiteral("set"), QStringLiteral("ACCOUNT"),
              QStringLiteral("clave") },
            QStringLiteral("No hay llavero del sistema: la contraseña no se ha guardado") },
        { { QStringLiteral("keychain"), QStringLiteral("clear"), QStringLiteral("ACCOUNT") },
            QStringLiteral("No hay llavero del sistema: la contraseña no se ha borrado") },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.arguments.join(QLatin1Char(' ')).toStdString());
        const ToolResult run = runProbe(test.arguments, noBus);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(test.message)) << run.err.toStdString();
        // The reason goes to the error stream only, so a reader of standard output finds nothing
        // to take for a result.
        EXPECT_TRUE(run.out.isEmpty());
    }
    // On the same dead bus, get reports the problem inside its JSON, without the part about saving
    // or clearing.
    const ToolResult get = runProbe(
        { QStringLiteral("keychain"), QStringLiteral("get"), QStringLiteral("ACCOUNT") }, noBus);
    EXPECT_EQ(QJsonDocument::fromJson(get.out).object().value(QStringLiteral("problem")),
        QJsonValue(QStringLiteral("No hay llavero del sistema")))
        << get.out.toStdString();
}
