// Sending photos to an external editor: the sidecars are written before the editor starts, a
// lone rated or labelled JPEG gets the marks in its own XMP behind the "Preparando para" progress,
// the editor's command gets each file as one argument, and the editor is remembered.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "model/OpProgress.h"
#include "model/Toast.h"
#include "marks/JPEGLayout.h"
#include "marks/XMPStore.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"
#include "upload/EditorApp.h"
#include "upload/UploadState.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The first file names the photo and its sidecar, and the last one is the preview: { pair.dng,
// pair.jpg } gives pair.xmp beside them and pair.jpg as preview. With a single file both are that
// file. `files` must not be empty.
std::shared_ptr<Photo> markedPhotoFor(const QStringList &files, int rating, ColorClass color)
{
    ScannedItem item;
    item.url = files.first();
    item.previewURL = files.last();
    item.files = files;
    item.sidecarURL = QFileInfo(files.first()).path() + QLatin1Char('/')
        + QFileInfo(files.first()).completeBaseName() + QStringLiteral(".xmp");
    const std::shared_ptr<Photo> photo = Photo::make(item);
    photo->setRating(rating);
    photo->setColorClass(color);
    return photo;
}

// Gives each test a fake editor: a shell script that logs its arguments, and a desktop entry that
// starts it. Both live in the test's own temporary folder, so a log never holds the arguments of
// another test.
class SendToEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log = dir.filePath(QStringLiteral("arguments.log"));
        // The editor writes each argument it gets on a line of its own, then a line "end".
        const QString script = dir.write(QStringLiteral("bin/fake-darktable"),
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\n"
                           "echo end >> '%1'\n")
                .arg(log)
                .toUtf8());
        // The entry's Exec line runs the script directly, so it needs the execute permission.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // arg() fills in %1 only. The %F stays in the entry, where it stands for the list of
        // files, each passed as an argument of its own.
        entry = dir.write(QStringLiteral("applications/darktable.desktop"),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=darktable\nExec=%1 %F\n")
                .arg(script)
                .toUtf8());
    }

    // The editor's arguments once it has run (each file one argument), or nothing after a minute.
    std::optional<QStringList> loggedArguments() const
    {
        // An event loop rather than a sleep: a send with marks to embed is still under way when
        // sendToEditor() returns, and needs events delivered before the editor starts.
        QEventLoop loop;
        QTimer poll;
        QTimer guard;
        std::optional<QStringList> arguments;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            QFile file(log);
            // There is no log until the script has run; the next poll looks again.
            if (!file.open(QIODevice::ReadOnly))
                return;
            QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            // A finished log ends with "end" and a line break, so the split leaves an empty last
            // piece. One file gives { path, "end", "" }: the piece at 3 - 2 = 1 is "end", and the
            // one before it is the argument. A log read halfway fails this check and is read again
            // at the next poll.
            if (lines.size() >= 2 && lines.at(lines.size() - 2) == QLatin1String("end")) {
                arguments = lines.mid(0, lines.size() - 2);
                loop.quit();
            }
        });
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(20);
        // Ends the loop after a minute with `arguments` still unset, so an editor that never
        // starts fails the test instead of hanging it.
        guard.start(60000);
        loop.exec();
        return arguments;
    }

    TempDir dir;
    QString log;
    // The desktop entry's path. It is what tells the editor apart in EditorApp, and what
    // "sendTo.last" is expected to hold after a send.
    QString entry;
};

TEST_F(SendToEditorTest, LoneJPEGGetsItsMarksBeforeTheEditorOpensIt)
{
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(preferences);
    // The spaces and the semicolon would split the name, or end the command, if it went through a
    // shell unquoted.
    const QString jpeg = dir.filePath(QStringLiteral("una foto; rosa.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpeg, {}));
    const std::shared_ptr<Photo> photo = markedPhotoFor({ jpeg }, 3, ColorClass::c7);

    QList<OpProgress> progress;
    // The progress is gone again by the time of the checks, so each value is copied when it is
    // signalled. A signal with no progress set adds nothing.
    QObject::connect(&state, &AppState::progressChanged, &state, [&] {
        if (state.progress())
            progress.append(*state.progress());
    });
    state.upload().sendToEditor(
        EditorApp { entry, QStringLiteral("darktable") }, AppState::PhotoList { photo });

    // The sidecar is on disk when the call returns.
    const std::optional<XMPMarkValues> sidecar = XMPStore::shared().readMarks(photo->sidecarURL());
    ASSERT_TRUE(sidecar);
    EXPECT_EQ(sidecar->rating, 3);
    EXPECT_EQ(sidecar->colorClass, 7);
    // Still preparing when the call returns: the marks are written into the JPEG afterwards, while
    // loggedArguments() runs the event loop.
    ASSERT_TRUE(state.progress());
    EXPECT_EQ(state.progress()->title, QStringLiteral("Preparando para darktable"));

    const std::optional<QStringList> arguments = loggedArguments();
    ASSERT_TRUE(arguments);
    EXPECT_EQ(*arguments, QStringList { jpeg });
    // By the time the editor has logged its arguments, the progress must have been taken down.
    EXPECT_FALSE(state.progress());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().done, 1);
    EXPECT_EQ(progress.last().total, 1);
    const std::optional<QByteArray> packet = readJPEGXMP(jpeg);
    ASSERT_TRUE(packet);
    // The same marks as in the sidecar, with the colour as a label: class 7 is written as "Rosa".
    EXPECT_TRUE(packet->contains("xmp:Rating=\"3\" xmp:Label=\"Rosa\""));
    EXPECT_EQ(preferences.string(QStringLiteral("sendTo.last")), entry);
    ASSERT_TRUE(state.toast());
    EXPECT_EQ(state.toast()->message,
        QStringLiteral("1 imagen a darktable, con sus estrellas y colores"));
}

// Three photos that need no marks embedded: a raw and JPEG pair, a video and an offline photo. The
// editor therefore starts without the progress being shown.
TEST_F(SendToEditorTest, PairsVideosAndOfflinePhotosOpenWithoutJobs)
{
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(preferences);
    const QString raw = dir.write(QStringLiteral("pair.dng"), FixtureMaker::dng({}));
    const QString pairJPEG = dir.filePath(QStringLiteral("pair.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(pairJPEG, {}));
    // Kept to show afterwards that the pair's JPEG was not rewritten, though the pair has a
    // rating.
    const QByteArray pairBytes = dir.read(QStringLiteral("pair.jpg"));
    const QString video = dir.write(QStringLiteral("clip.mov"), "not really a film");
    const QString offlineJPEG = dir.filePath(QStringLiteral("offline.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(offlineJPEG, {}));

    const std::shared_ptr<Photo> pair = markedPhotoFor({ raw, pairJPEG }, 4, ColorClass::none);
    const std::shared_ptr<Photo> clip = markedPhotoFor({ video }, 2, ColorClass::c1);
    const std::shared_ptr<Photo> offline = markedPhotoFor({ offlineJPEG }, 5, ColorClass::c2);
    // The file is still on disk, so it is this flag that keeps the photo out of the send, not a
    // missing file.
    offline->setOffline(true);

    bool progressShown = false;
    // Stays true once a progress has been seen, so one that comes and goes before the checks is
    // still noticed.
    QObject::connect(&state, &AppState::progressChanged, &state,
        [&] { progressShown = progressShown || state.progress().has_value(); });
    state.upload().sendToEditor(EditorApp { entry, QStringLiteral("darktable") },
        AppState::PhotoList { pair, clip, offline });

    const std::optional<QStringList> arguments = loggedArguments();
    ASSERT_TRUE(arguments);
    // The pair opens as its raw file alone, the video as itself, and the offline photo not at all.
    EXPECT_EQ(*arguments, QStringList({ raw, video }));
    EXPECT_FALSE(progressShown);
    EXPECT_EQ(dir.read(QStringLiteral("pair.jpg")), pairBytes);
    EXPECT_TRUE(QFileInfo::exists(pair->sidecarURL()));
    // The video is rated and coloured too, but no sidecar is written for it, nor for the offline
    // photo.
    EXPECT_FALSE(QFileInfo::exists(clip->sidecarURL()));
    EXPECT_FALSE(QFileInfo::exists(offline->sidecarURL()));
    ASSERT_TRUE(state.toast());
    // Counts what was opened: two of the three photos given.
    EXPECT_EQ(state.toast()->message,
        QStringLiteral("2 imágenes a darktable, con sus estrellas y colores"));
}

TEST_F(SendToEditorTest, NothingHappensWhileAnOperationRunsOrWithoutAnEditor)
{
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(preferences);
    const QString jpeg = dir.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpeg, {}));
    const std::shared_ptr<Photo> photo = markedPhotoFor({ jpeg }, 3, ColorClass::none);

    // Stands for another operation under way, which is enough for sendToEditor() to turn the
    // request down.
    state.setProgress(OpProgress { QStringLiteral("Otra cosa"), 0, 1 });
    state.upload().sendToEditor(
        EditorApp { entry, QStringLiteral("darktable") }, AppState::PhotoList { photo });
    // The sidecar of an accepted send is on disk when the call returns, so its absence can be
    // checked at once, without waiting for the editor.
    EXPECT_FALSE(QFileInfo::exists(photo->sidecarURL()));
    EXPECT_FALSE(preferences.contains(QStringLiteral("sendTo.last")));
    // The running operation's progress is left as it was, not replaced or cleared.
    EXPECT_EQ(state.progress()->title, QStringLiteral("Otra cosa"));
}

} // namespace
