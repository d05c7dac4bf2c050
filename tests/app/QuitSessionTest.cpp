// The real application on an X server, told to quit while a long task runs: the process ends
// (within a bound generous enough for a loaded machine; the time itself is the quit benchmark's
// figure), the FTP receiver's port is closed, no temporary file of Kavlo is left behind and the
// task was stopped rather than run to its end. Everything a case needs is made by the session
// script, app/quit-session.sh, which the benchmark runs too.

#include "support/AppSession.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Seconds the session gives the application to end after the quit before it calls it hung: a
// sanitizer build on a loaded machine finishes the face analyses under way slowly.
constexpr int kEndLimitSeconds = 60;
// The whole session: the photos made, the application started, the task seen at work, the quit.
constexpr int kSessionMs = 280000;

struct QuitCase
{
    const char *task;
    // Keys the session must print with these values after the quit.
    std::vector<std::pair<const char *, const char *>> after;
    // For a task that counts its results: at least this many at the end (what it had done when
    // it was seen at work), and fewer than all of them (the quit stopped it). None: not counted.
    std::optional<int> doneAtLeast;
};

void PrintTo(const QuitCase &c, std::ostream *out)
{
    *out << c.task;
}

class QuitSession : public testing::TestWithParam<QuitCase>
{
};

bool needsPyftpdlib(const QuitCase &c)
{
    return QString::fromLatin1(c.task) == QLatin1String("upload");
}

} // namespace

TEST_P(QuitSession, TheApplicationEndsWhileTheTaskRuns)
{
    const QuitCase &c = GetParam();
    if (!AppSession::screenToolsPresent() || !hasTool(QStringLiteral("curl"))
        || !hasTool(QStringLiteral("ss")))
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick, python3, curl or ss is missing";
    if (needsPyftpdlib(c)
        && QProcess::execute(QStringLiteral("/usr/bin/python3"),
               { QStringLiteral("-c"), QStringLiteral("import pyftpdlib") })
            != 0)
        GTEST_SKIP() << "pyftpdlib is not installed";

    AppSession app;
    const ToolResult session = app.run(QStringLiteral("app/quit-session.sh"),
        { app.home().path(), QString::fromLatin1(c.task), QString::number(kEndLimitSeconds),
            fixturePath(QStringLiteral("faces/astronaut.jpg")) },
        kSessionMs);
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("task")), QStringLiteral("running"));
    EXPECT_FALSE(seen.contains(QStringLiteral("ended"))) << "still running after the quit";
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    EXPECT_TRUE(seen.contains(QStringLiteral("quitMs")));
    for (const auto &[key, value] : c.after)
        EXPECT_EQ(seen.value(QString::fromLatin1(key)), QString::fromLatin1(value)) << key;
    if (c.doneAtLeast) {
        const int done = seen.value(QStringLiteral("done")).toInt();
        EXPECT_GE(done, *c.doneAtLeast);
        EXPECT_LT(done, seen.value(QStringLiteral("of")).toInt());
    }
}

INSTANTIATE_TEST_SUITE_P(Tasks, QuitSession,
    testing::Values(
        // Wi-Fi reception with nobody connected: the port closes with the process.
        QuitCase { "ftp-idle", { { "portOpen", "no" }, { "leftovers", "0" } } },
        // A camera (curl) in the middle of sending a large file: its connection is cut, the
        // part received is deleted and nothing arrives in the folder.
        QuitCase { "ftp-upload", { { "portOpen", "no" }, { "leftovers", "0" }, { "done", "0" } } },
        // Cable reception looking for a camera through the camera library.
        QuitCase { "usb", {} },
        // A photo going to a server that takes it slowly: the transfer is abandoned and the
        // photo never arrives under its name.
        QuitCase { "upload", { { "done", "0" } } },
        // The face pass of a folder with a person in the library, seen at work by the time the
        // processors spent on it: it stops short of the end. How many photos it had finished is
        // not seen from outside (the first analyses may still be under way), so none may be in
        // the face cache; the unit tests show that the finished ones are kept.
        QuitCase { "faces", {}, 0 },
        // An export seen when its first copy was written: the copies under way are given up,
        // leaving neither a temporary file nor a copy cut short under its own name.
        QuitCase { "export", { { "leftovers", "0" }, { "partial", "0" } }, 1 },
        // A card import seen when its first copy was begun: the copy being made is finished or
        // removed, never left half done.
        QuitCase { "ingest", { { "leftovers", "0" } }, 0 }),
    [](const testing::TestParamInfo<QuitCase> &info) {
        std::string name;
        for (const char *c = info.param.task; *c; ++c) {
            if (*c != '-')
                name += *c;
        }
        return name;
    });
