// The real application on an X server with a fake darktable installed: the keys 7, Alt+3 and
// Ctrl+Alt+E send a lone JPEG whose name holds a space and ";" to it; the editor gets the path as
// one argument, and exiftool reads rating 3 and label "Rosa" in the JPEG and in its sidecar.

#include "support/AppSession.h"
#include "support/FixtureMaker.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// exiftool's reading of the XMP Rating and Label of a file.
QJsonObject marksRead(const QString &path)
{
    const ToolResult result = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-j"), QStringLiteral("-XMP:Rating"), QStringLiteral("-XMP:Label"),
            path });
    const QJsonArray array = QJsonDocument::fromJson(result.out).array();
    return array.isEmpty() ? QJsonObject() : array.first().toObject();
}

} // namespace

TEST(EditorSession, KeysSendALoneJPEGWithItsMarksToTheEditor)
{
    if (!AppSession::toolsPresent() || !hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "xvfb-run, xdotool, jq or exiftool is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    const QString jpeg = dir + QStringLiteral("/una foto; rosa.jpg");
    FixtureMaker::JpegOptions options;
    options.size = QSize(600, 400);
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpeg, options));

    // The editor writes each argument on a line of its own, then "end".
    const QString log = app.home().filePath(QStringLiteral("arguments.log"));
    const QString editor = app.home().write(QStringLiteral("bin/fake-darktable"),
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\n"
                       "echo end >> '%1'\n")
            .arg(log)
            .toUtf8());
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString entry = app.home().write(QStringLiteral("data/applications/darktable.desktop"),
        QStringLiteral("[Desktop Entry]\nType=Application\nName=darktable\nExec=%1 %F\n")
            .arg(editor)
            .toUtf8());

    const ToolResult session = app.run(QStringLiteral("app/editor-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            log });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("editor")), QStringLiteral("started"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    QFile logged(log);
    ASSERT_TRUE(logged.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(logged.readAll()), jpeg + QStringLiteral("\nend\n"));

    for (const QString &file : QStringList { jpeg, dir + QStringLiteral("/una foto; rosa.xmp") }) {
        SCOPED_TRACE(file.toStdString());
        const QJsonObject read = marksRead(file);
        EXPECT_EQ(read.value(QStringLiteral("Rating")).toInt(), 3);
        EXPECT_EQ(read.value(QStringLiteral("Label")).toString(), QStringLiteral("Rosa"));
    }

    QFile preferences(app.preferencesFile());
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(preferences.readAll())
                  .object()
                  .value(QStringLiteral("sendTo.last"))
                  .toString(),
        entry);
}
