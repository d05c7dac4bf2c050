/*
 * Lets a test run itself again in a child process on a D-Bus session of its own, with or without
 * an unlocked keyring. The parent first asks which tools are missing, then starts the same
 * executable filtered to the current test, with an environment variable that names the keyring.
 * The child reads that variable back, which is how one test body knows which of its two halves to
 * run.
 */
#include "PrivateSessionBus.h"

#include "support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

const char *const keyringVariable = "KAVLO_TEST_KEYRING";

// A session bus that offers no service to start: without GNOME Keyring running, no Secret
// Service can be found on it.
const char *const emptyBus = R"XML(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)XML";

// Used both to set the variable and to recognise it, so the two spellings cannot drift apart.
QString keyringName(SessionKeyring keyring)
{
    return keyring == SessionKeyring::none ? QStringLiteral("none") : QStringLiteral("unlocked");
}

} // namespace

// An unset or unknown value gives nullopt, meaning this is the parent. A test that started a child
// without checking this would do so again in each child, without end.
std::optional<SessionKeyring> privateBusKeyring()
{
    const QString name = qEnvironmentVariable(keyringVariable);
    for (const SessionKeyring keyring : { SessionKeyring::none, SessionKeyring::unlocked }) {
        if (name == keyringName(keyring))
            return keyring;
    }
    return std::nullopt;
}

// Names the first missing tool, or returns an empty string when all are there.
QString privateBusToolsMissing(SessionKeyring keyring)
{
    QStringList tools { QStringLiteral("dbus-run-session"), QStringLiteral("dbus-daemon") };
    if (keyring == SessionKeyring::unlocked)
        tools << QStringLiteral("gnome-keyring-daemon") << QStringLiteral("secret-tool");
    for (const QString &tool : std::as_const(tools)) {
        if (!hasTool(tool))
            return QStringLiteral("no ") + tool;
    }
    return {};
}

ToolResult runOnPrivateBus(SessionKeyring keyring, const TempDir &home)
{
    // Null outside a running test, so this must be called from a test body.
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter
        = QStringLiteral("--gtest_filter=%1.%2")
              .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QStringList arguments;
    // Without a keyring the bus needs its own configuration, since the usual one could start an
    // installed Secret Service on demand. In the other branch, bash takes the word after its
    // script as $0, which leaves the executable and the filter in "$@"; exec then makes the test's
    // exit code that of the shell.
    if (keyring == SessionKeyring::none) {
        arguments << QStringLiteral("--config-file=")
                + home.write(QStringLiteral("bus.conf"), emptyBus)
                  << QStringLiteral("--") << QCoreApplication::applicationFilePath() << filter;
    } else {
        // The keyring's daemon starts on the bus with its login keyring unlocked, then the test.
        arguments << QStringLiteral("--") << QStringLiteral("bash") << QStringLiteral("-c")
                  << QStringLiteral("printf llavero | gnome-keyring-daemon --unlock "
                                    "--components=secrets >/dev/null 2>&1; exec \"$@\"")
                  << QStringLiteral("bash") << QCoreApplication::applicationFilePath() << filter;
    }
    return runTool(QStringLiteral("dbus-run-session"), arguments, {},
        { QStringLiteral("%1=%2").arg(QString::fromLatin1(keyringVariable), keyringName(keyring)),
            QStringLiteral("HOME=") + home.path(),
            QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data")),
            QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
            // No X server to start a bus of its own through.
            QStringLiteral("DISPLAY=") },
        240000);
}
