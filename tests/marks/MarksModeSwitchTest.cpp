// Switching the storage mode between the folder's marks file and XMP sidecars: marks set in one
// mode reach the marks attribute but not the other mode's store, so a load after a switch takes
// the attribute's marks where they are newer, and never writes the older ones over them.

#include "MarksTestSupport.h"

#include "marks/FlushMarkWrites.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr ColorClass kSwitchBlue = ColorClass::c4;
constexpr ColorClass kSwitchYellow = ColorClass::c2;

// Opens the folder again in the current mode and waits for its marks.
bool reloadFolder(AppState &state, const QString &folder)
{
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    if (state.folder())
        state.refresh();
    else
        state.goToFolder(folder, false, false);
    return loaded.wait(30000) && state.photos().size() == 1;
}

Marks switchYellowMarks()
{
    Marks marks;
    marks.c = int(kSwitchYellow);
    marks.r = 5;
    marks.o = 1;
    return marks;
}

std::optional<Marks> switchAttribute(const QString &file)
{
    return MarksStore::readXattr(file, MarksStore::attributeName());
}

} // namespace

// Blue set in the first mode; yellow, five stars and a turn in the second; back in the first,
// a folder read shows the newer marks, the attribute keeps them and, in folder-file mode, the
// folder's file takes them. Each direction of the switch, and a second read after it.
TEST(MarksModeSwitch, TheNewestMarksStandAfterASwitch)
{
    const std::pair<QString, QString> directions[] = {
        { QStringLiteral("folderFile"), QStringLiteral("xmp") },
        { QStringLiteral("xmp"), QStringLiteral("folderFile") },
    };
    for (const auto &[first, second] : directions) {
        SCOPED_TRACE(QString(first + QStringLiteral(" -> ") + second).toStdString());
        const PreferenceScope scope(QStringLiteral("marksStorage"), first);
        TempDir dir;
        const QString file = dir.filePath(QStringLiteral("IMG_1.JPG"));
        ASSERT_TRUE(FixtureMaker::writeJpeg(file, {}));
        if (ExtendedAttributes::set(file, QStringLiteral("kavlo.probe"), "1")
            != ExtendedAttributes::Status::Ok)
            GTEST_SKIP() << "the temporary folder keeps no user attributes";

        AppState state(Preferences::shared());
        ASSERT_TRUE(reloadFolder(state, dir.path()));
        state.setColor(kSwitchBlue, AppState::PhotoList { state.photos().first() });
        flushMarkWrites();

        Preferences::shared().setValue(QStringLiteral("marksStorage"), second);
        ASSERT_TRUE(reloadFolder(state, dir.path()));
        std::shared_ptr<Photo> photo = state.photos().first();
        EXPECT_EQ(photo->colorClass(), kSwitchBlue);
        state.setColor(kSwitchYellow, AppState::PhotoList { photo });
        state.setRating(5, AppState::PhotoList { photo });
        state.rotateSelection(1, AppState::PhotoList { photo });
        flushMarkWrites();
        ASSERT_EQ(switchAttribute(file), switchYellowMarks());

        Preferences::shared().setValue(QStringLiteral("marksStorage"), first);
        for (int read = 0; read < 2; ++read) {
            SCOPED_TRACE(read);
            ASSERT_TRUE(reloadFolder(state, dir.path()));
            photo = state.photos().first();
            EXPECT_EQ(photo->colorClass(), kSwitchYellow);
            EXPECT_EQ(photo->rating(), 5);
            EXPECT_EQ(photo->marks(), switchYellowMarks());
            flushMarkWrites();
            EXPECT_EQ(switchAttribute(file), switchYellowMarks());
            if (first == QLatin1String("folderFile")) {
                const std::optional<MarksFile> folderFile = MarksFile::load(dir.path());
                ASSERT_TRUE(folderFile);
                EXPECT_EQ(folderFile->marks.value(QStringLiteral("img_1")), switchYellowMarks());
            }
        }
    }
}

// Marks cleared in XMP mode leave no attribute: back in folder-file mode the folder's older
// record does not come back.
TEST(MarksModeSwitch, MarksClearedInTheOtherModeStayCleared)
{
    const PreferenceScope scope(QStringLiteral("marksStorage"), QStringLiteral("folderFile"));
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("IMG_1.JPG"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(file, {}));
    if (ExtendedAttributes::set(file, QStringLiteral("kavlo.probe"), "1")
        != ExtendedAttributes::Status::Ok)
        GTEST_SKIP() << "the temporary folder keeps no user attributes";

    AppState state(Preferences::shared());
    ASSERT_TRUE(reloadFolder(state, dir.path()));
    state.setRating(3, AppState::PhotoList { state.photos().first() });
    flushMarkWrites();

    Preferences::shared().setValue(QStringLiteral("marksStorage"), QStringLiteral("xmp"));
    ASSERT_TRUE(reloadFolder(state, dir.path()));
    EXPECT_EQ(state.photos().first()->rating(), 3);
    state.setRating(0, AppState::PhotoList { state.photos().first() });
    flushMarkWrites();
    ASSERT_FALSE(switchAttribute(file));

    Preferences::shared().setValue(QStringLiteral("marksStorage"), QStringLiteral("folderFile"));
    ASSERT_TRUE(reloadFolder(state, dir.path()));
    EXPECT_EQ(state.photos().first()->rating(), 0);
    flushMarkWrites();
    EXPECT_FALSE(switchAttribute(file));
}
