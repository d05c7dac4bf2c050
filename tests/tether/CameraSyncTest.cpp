// Camera clock offsets without a window: the offset texts, the window size, the offset editor's
// write-back, grouping photos by camera, the labels, and the working state of the
// synchronisation window (reference, two-photo rule, change detection).

#include "CameraSyncTestSupport.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "tether/CameraOffsets.h"
#include "tether/CameraSyncState.h"
#include "tether/OffsetParts.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace CameraSyncTest;

// Builds expected texts with the real minus sign, U+2212. The formatted offsets are compared as
// whole strings, so an ASCII hyphen here would fail each negative case.
QString minus(const char *rest)
{
    return QString(QChar(0x2212)) + QString::fromUtf8(rest);
}

TEST(CameraSyncFormat, ClockOffsetTexts)
{
    const struct
    {
        double seconds;
        QString text;
    } cases[] = {
        { 0, QStringLiteral("sin ajuste") },
        { 0.4, QStringLiteral("sin ajuste") },
        { -0.4, QStringLiteral("sin ajuste") },
        { -0.5, minus("1 s") },
        { 59.5, QStringLiteral("+1 min") },
        { 90, QStringLiteral("+1 min 30 s") },
        { -45, minus("45 s") },
        { 3600, QStringLiteral("+1 h") },
        { 3660, QStringLiteral("+1 h 01 min") },
        { 7322, QStringLiteral("+2 h 02 min 2 s") },
        { -3605, minus("1 h 5 s") },
        { 172800, QStringLiteral("+48 h") },
        { -600, minus("10 min") },
    };
    for (const auto &c : cases) {
        // All rows share one assertion line, so the trace is what tells which row failed.
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatClockOffset(c.seconds), c.text);
    }
}

// The size is the frame less 80 in width and 70 in height, held between 940×620 and 1180×820. A
// frame of 1100×800 gives 1020×730. Each side is clamped by itself: 1000×700 gives 920×630, and
// only the width is raised to 940. The minimum wins even over a smaller frame, as with 800×500,
// and no frame at all gives the maximum.
TEST(CameraSyncFormat, WindowSizeClampsToTheScreen)
{
    const struct
    {
        std::optional<QSize> frame;
        QSize size;
    } cases[] = {
        { QSize(1600, 1000), QSize(1180, 820) },
        { std::nullopt, QSize(1180, 820) },
        { QSize(1100, 800), QSize(1020, 730) },
        { QSize(1000, 700), QSize(940, 630) },
        { QSize(800, 500), QSize(940, 620) },
        { QSize(3840, 2160), QSize(1180, 820) },
    };
    for (const auto &c : cases) {
        // -1 marks the row that has no frame.
        SCOPED_TRACE(c.frame ? c.frame->width() : -1);
        EXPECT_EQ(syncWindowSize(c.frame), c.size);
    }
}

// The sign is kept apart from the parts, which are magnitudes: -3725 is sign -1 with 1, 2 and 5.
// Rounding comes first, so 90.6 splits as 91, and -0.4 becomes a zero with sign 1. Hours run past
// 24: 108125 is 30 h 2 min 5 s.
TEST(OffsetEditorParts, ShowsTheRoundedValue)
{
    const struct
    {
        double seconds;
        int sign;
        qint64 hours;
        qint64 minutes;
        qint64 secs;
    } cases[] = {
        { -3725, -1, 1, 2, 5 },
        { 0, 1, 0, 0, 0 },
        { 90.6, 1, 0, 1, 31 },
        { -0.4, 1, 0, 0, 0 },
        { 108125, 1, 30, 2, 5 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        const OffsetParts parts = OffsetParts::fromSeconds(c.seconds);
        EXPECT_EQ(parts.sign, c.sign);
        EXPECT_EQ(parts.hours, c.hours);
        EXPECT_EQ(parts.minutes, c.minutes);
        EXPECT_EQ(parts.seconds, c.secs);
    }
}

// Each "with" call replaces one part, keeps the others and returns the whole offset in signed
// seconds, not a new set of parts. Values out of range are cut to the limit of their field and
// never carried into the next one.
TEST(OffsetEditorParts, WritesWholeSecondsBack)
{
    const auto parts = [](double seconds) { return OffsetParts::fromSeconds(seconds); };
    EXPECT_EQ(parts(-3725).withSign(1), 3725);
    EXPECT_EQ(parts(3725).withSign(-1), -3725);
    // Zero has no sign: "−" writes 0 again, which shows as "+".
    EXPECT_EQ(parts(0).withSign(-1), 0);
    // Goes through the number and back, as the editor does when it shows what it has just written.
    EXPECT_EQ(parts(parts(0).withSign(-1)).sign, 1);
    // The edit works on the magnitude and the sign is applied last: 2 h and 30 s make 7230, then
    // -7230. Adding 7200 to the signed value would give 7170.
    EXPECT_EQ(parts(-30).withHours(2), -7230);
    // 75 minutes are cut to 59, which gives 3540. They don't become 1 h 15 min.
    EXPECT_EQ(parts(600).withMinutes(75), 3540);
    EXPECT_EQ(parts(125).withHours(30), 108125);
    // Setting the hours to what they already were still writes 91, because the fraction was lost
    // when the parts were made.
    EXPECT_EQ(parts(90.6).withHours(0), 91);
    EXPECT_EQ(parts(3600).withSeconds(-5), 3600);
    EXPECT_EQ(parts(3600).withSeconds(70), 3659);
    // A negative entry becomes 0 and borrows nothing from the hours.
    EXPECT_EQ(parts(-7200).withMinutes(-1), -7200);
    // No more than a marks file keeps (48 h), whatever is typed.
    EXPECT_EQ(parts(0).withHours(49), 172800);
    // The hour count is beyond 32 bits, so the part has to be a 64-bit value for the limit to see
    // it whole. The sign survives the cut.
    EXPECT_EQ(parts(-1800).withHours(1000000000000), -172800);
    // The limit applies to the total, not only to the hours: 48 h and 30 min are each acceptable,
    // but their sum of 174600 is cut to 172800.
    EXPECT_EQ(parts(172800).withMinutes(30), 172800);
}

// The photos of the cameras are interleaved, and some lack a date or camera data, so grouping,
// order and dates are tested against a list that is sorted in no useful way.
TEST(CameraSyncCameras, CameraKeysGroupThePhotos)
{
    // The model ends in a blank and the serial is nothing but blanks. Both must be trimmed when
    // the key is built, or this photo would form a camera of its own.
    const Body blankSerial { kCanon.make, QStringLiteral("Canon EOS R5 "), QStringLiteral("  ") };
    const Body bodyOne { kSony.make, kSony.model, QStringLiteral("0001234") };
    const Body bodyTwo { kSony.make, kSony.model, QStringLiteral("0005678") };
    const PhotoList photos {
        shot(QStringLiteral("a1.jpg"), kCanon, at(30)),
        shot(QStringLiteral("b1.jpg"), bodyOne, at(5)),
        shot(QStringLiteral("a2.jpg"), blankSerial, at(10)),
        shot(QStringLiteral("c1.jpg"), bodyTwo),
        shot(QStringLiteral("a3.jpg"), kCanon),
        shot(QStringLiteral("n1.jpg"), Body {}),
        shot(QStringLiteral("b2.jpg"), bodyOne, at(1)),
    };
    const QList<CameraInfo> cameras = folderCameras(photos);
    // Three, not four: the photo with an empty body belongs to no camera. The assertion stops the
    // test here, since the indexes below need all three entries.
    ASSERT_EQ(cameras.size(), 3);
    // The serial of blanks gives the key of no serial; most photos first.
    EXPECT_EQ(cameras.at(0).id, kCanonKey);
    EXPECT_EQ(cameras.at(0).name, QStringLiteral("Canon EOS R5"));
    EXPECT_EQ(cameras.at(0).serial, std::nullopt);
    // The undated photo counts among the photos but adds no date, hence three photos and two
    // dates. The dates are sorted, although the photo at 30 comes first in the folder.
    EXPECT_EQ(cameras.at(0).photos.size(), 3);
    EXPECT_EQ(cameras.at(0).rawDates, (QList<QDateTime> { at(10), at(30) }));
    // Two bodies of one model with their serials are two cameras.
    EXPECT_EQ(cameras.at(1).id, QStringLiteral("SONY|ILCE-7M4|0001234"));
    // The key keeps the maker as the file writes it, while the name shows it in its usual
    // spelling.
    EXPECT_EQ(cameras.at(1).name, QStringLiteral("Sony ILCE-7M4"));
    EXPECT_EQ(cameras.at(1).serial, QStringLiteral("0001234"));
    // Photos keep the order of the folder, not of time: b1 was taken at 5 and b2 at 1, while the
    // dates below are ascending.
    EXPECT_EQ(cameras.at(1).photos.first()->name(), QStringLiteral("b1.jpg"));
    EXPECT_EQ(cameras.at(1).rawDates, (QList<QDateTime> { at(1), at(5) }));
    EXPECT_EQ(cameras.at(2).id, QStringLiteral("SONY|ILCE-7M4|0005678"));
    // A camera without a single dated photo is still listed.
    EXPECT_TRUE(cameras.at(2).rawDates.isEmpty());

    // Two bodies without serials in their files are one camera.
    const QList<CameraInfo> together = folderCameras(
        { shot(QStringLiteral("x.jpg"), kSony), shot(QStringLiteral("y.jpg"), kSony) });
    ASSERT_EQ(together.size(), 1);
    EXPECT_EQ(together.first().photos.size(), 2);

    // No camera data, or no metadata read yet: no cameras.
    ScannedItem item;
    item.url = QStringLiteral("/fotos/z.jpg");
    item.files = { item.url };
    EXPECT_TRUE(
        folderCameras({ Photo::make(item), shot(QStringLiteral("n.jpg"), Body {}) }).isEmpty());
}

// One known field is enough to make a camera, even a serial alone. The general name is used only
// when the model is absent: a model of blanks is present, so it is shown as it stands.
TEST(CameraSyncCameras, NamesFallBackToTheModelAndToCamara)
{
    const struct
    {
        Body body;
        QString name;
    } cases[] = {
        { Body { QStringLiteral("NIKON CORPORATION"), QStringLiteral("Z 6"), std::nullopt },
            QStringLiteral("Nikon Z 6") },
        { Body { QStringLiteral("Canon"), QStringLiteral("  "), QStringLiteral("77") },
            QStringLiteral("  ") },
        { Body { QStringLiteral("Canon"), std::nullopt, std::nullopt }, QStringLiteral("Cámara") },
        { Body { std::nullopt, std::nullopt, QStringLiteral("S1") }, QStringLiteral("Cámara") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QList<CameraInfo> cameras = folderCameras({ shot(QStringLiteral("p.jpg"), c.body) });
        ASSERT_EQ(cameras.size(), 1);
        EXPECT_EQ(cameras.first().name, c.name);
    }
}

// A camera with no photos or dates, enough for the tests that work by key, name and serial.
CameraInfo named(const QString &id, const QString &name, std::optional<QString> serial)
{
    CameraInfo camera;
    camera.id = id;
    camera.name = name;
    camera.serial = std::move(serial);
    return camera;
}

// A label gets the last four characters of the serial only if another camera in the state has the
// same name and there is a serial to show. A shorter one is used whole, as "12". An absent and an
// empty serial both leave the bare name, and the X-T4 shows none because its name is unique.
TEST(CameraSyncCameras, LabelsTellBodiesOfOneNameApart)
{
    CameraSyncState state;
    state.cams
        = { named(QStringLiteral("a"), QStringLiteral("Canon EOS R5"), QStringLiteral("AB1234")),
              named(QStringLiteral("b"), QStringLiteral("Canon EOS R5"), QStringLiteral("5678")),
              named(QStringLiteral("c"), QStringLiteral("Canon EOS R5"), QStringLiteral("12")),
              named(QStringLiteral("d"), QStringLiteral("Canon EOS R5"), std::nullopt),
              named(QStringLiteral("e"), QStringLiteral("Canon EOS R5"), QString()),
              named(QStringLiteral("f"), QStringLiteral("X-T4"), QStringLiteral("99999")) };
    const QStringList expected { QStringLiteral("Canon EOS R5 · nº …1234"),
        QStringLiteral("Canon EOS R5 · nº …5678"), QStringLiteral("Canon EOS R5 · nº …12"),
        QStringLiteral("Canon EOS R5"), QStringLiteral("Canon EOS R5"), QStringLiteral("X-T4") };
    for (qsizetype i = 0; i < state.cams.size(); ++i)
        EXPECT_EQ(state.cameraLabel(state.cams.at(i)), expected.at(i));
}

// The camera keeps its raw dates and the offset is added when the text is made. The last date is
// 3725 + 3600 = 7325 seconds after the start.
TEST(CameraSyncCameras, DateRangeFollowsTheWorkingOffset)
{
    CameraSyncState state;
    CameraInfo camera = named(kCanonKey, QStringLiteral("Canon EOS R5"), std::nullopt);
    EXPECT_EQ(state.dateRangeText(camera), QStringLiteral("sin fecha"));
    camera.rawDates = { at(0), at(3725) };
    state.cams = { camera };
    // Expected texts go through local time as well, so the result doesn't depend on the time zone
    // of the machine.
    const QString local = kStart.toLocalTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss"));
    EXPECT_EQ(state.dateRangeText(camera).left(local.size()), local);
    // Only the state changes here. The same camera object then gives another text, because the
    // offset is looked up by its id.
    state.setOffset(kCanonKey, 3600);
    const QString shifted
        = kStart.addSecs(3600).toLocalTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss"));
    const QString last
        = kStart.addSecs(7325).toLocalTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss"));
    EXPECT_EQ(state.dateRangeText(camera), shifted + QStringLiteral(" – ") + last);
}

// The order of the keys is the order of the cameras, which decides the reference when the state is
// loaded.
QList<CameraInfo> camerasOf(const QStringList &keys)
{
    QList<CameraInfo> cameras;
    for (const QString &key : keys)
        cameras.append(named(key, key, std::nullopt));
    return cameras;
}

// The cameras are given as B, A so that list order can be told from key order. A stored 0 counts
// as no offset. When every camera has one, the first in the list is taken.
TEST(CameraSyncState, ReferenceIsTheFirstCameraWithoutOffset)
{
    const struct
    {
        CameraOffsets stored;
        std::optional<QString> reference;
    } cases[] = {
        { {}, QStringLiteral("B") },
        { { { QStringLiteral("B"), 3600 } }, QStringLiteral("A") },
        { { { QStringLiteral("B"), 3600 }, { QStringLiteral("A"), 0 } }, QStringLiteral("A") },
        { { { QStringLiteral("A"), 60 }, { QStringLiteral("B"), 3600 } }, QStringLiteral("B") },
    };
    for (const auto &c : cases) {
        CameraSyncState state;
        state.load(camerasOf({ QStringLiteral("B"), QStringLiteral("A") }), c.stored, {});
        EXPECT_EQ(state.reference, c.reference);
        EXPECT_FALSE(state.loading);
        EXPECT_EQ(state.offsets, c.stored);
    }
    CameraSyncState empty;
    empty.load({}, { { QStringLiteral("Z"), 5 } }, {});
    EXPECT_EQ(empty.reference, std::nullopt);
    // Keys of cameras outside the folder stay in the working copy.
    EXPECT_EQ(empty.offsets.value(QStringLiteral("Z")), 5);
}

// The order of selection is kept, since it later decides which photo is the reference side. A
// selection that breaks the rule leaves the pair empty rather than partly filled.
TEST(CameraSyncState, PairOnlyFromTwoDatedPhotosOfTwoCameras)
{
    const auto a = shot(QStringLiteral("a.jpg"), kCanon, at(0));
    const auto a2 = shot(QStringLiteral("a2.jpg"), kCanon, at(3));
    const auto b = shot(QStringLiteral("b.jpg"), kSony, at(1));
    const auto undated = shot(QStringLiteral("u.jpg"), kFuji);
    const auto anonymous = shot(QStringLiteral("n.jpg"), Body {}, at(2));
    const struct
    {
        PhotoList selected;
        bool kept;
    } cases[] = {
        { { b, a }, true },
        { { a, a2 }, false },
        { { a, undated }, false },
        { { a, anonymous }, false },
        { { a }, false },
        { { a, b, a2 }, false },
    };
    for (const auto &c : cases) {
        CameraSyncState state;
        state.load(camerasOf({ kCanonKey, kSonyKey }), {}, c.selected);
        EXPECT_EQ(state.pair, c.kept ? c.selected : PhotoList());
    }
}

// The new offset is the reference's raw time plus its offset, less the other's raw time, rounded
// to whole seconds. For the last row: 0 - 3600 - 7200 = -10800.
TEST(CameraSyncState, SyncPairGivesBothPhotosOneTime)
{
    const struct
    {
        double reference;
        double referenceOffset;
        double other;
        double expected;
    } cases[] = {
        { 0, 0, 0, 0 },
        { 0.6, 0, 0, 1 },
        { 0.4, 0, 0, 0 },
        { 0, 10, -20, 30 },
        { 0, -3600, 7200, -10800 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const auto r = shot(QStringLiteral("r.jpg"), kCanon, at(c.reference));
        const auto o = shot(QStringLiteral("o.jpg"), kSony, at(c.other));
        CameraSyncState state;
        state.setOffset(kCanonKey, c.referenceOffset);
        // An earlier offset of the other camera must be replaced, not added to.
        state.setOffset(kSonyKey, 999);
        // An empty result means the offset was set. As no reference was chosen before, the first
        // camera given becomes it.
        EXPECT_EQ(state.syncPair(*r, kCanonKey, *o, kSonyKey), std::nullopt);
        EXPECT_EQ(state.offset(kSonyKey), c.expected);
        EXPECT_EQ(state.reference, kCanonKey);
        // Twice gives the same.
        EXPECT_EQ(state.syncPair(*r, kCanonKey, *o, kSonyKey), std::nullopt);
        // A repeat doesn't add up because the calculation starts from the raw date of the other
        // photo, not from its adjusted one.
        EXPECT_EQ(state.offset(kSonyKey), c.expected);
    }
}

// The limit is checked after rounding: 172800.4 still fits, while 172800.5 becomes 172801 and is
// refused. The days in the message are rounded too, so 48 h 30 min reads as 2.
TEST(CameraSyncState, SyncPairSaysWhyAnOffsetBeyond48HoursIsNotSet)
{
    const QString refused = QStringLiteral("No se puede ajustar: haría falta un ajuste de %1 (unos "
                                           "%2 días) y el máximo es de 48 h. Comprueba que las dos "
                                           "imágenes son del mismo momento.");
    const struct
    {
        double reference;
        double referenceOffset;
        double other;
        std::optional<QString> said; // none: the offset is set
        double expected;
    } cases[] = {
        // At the limit, either way, also once rounded.
        { 172800, 0, 0, std::nullopt, 172800 },
        { 0, 0, 172800, std::nullopt, -172800 },
        { 172800.4, 0, 0, std::nullopt, 172800 },
        { 0, 3600, 3600 - 172800, std::nullopt, 172800 },
        // Beyond it: nothing is set, and the text tells why.
        { 172801, 0, 0, refused.arg(QStringLiteral("+48 h 1 s"), QStringLiteral("2")), 999 },
        { 0, 0, 172801, refused.arg(minus("48 h 1 s"), QStringLiteral("2")), 999 },
        { 172800.5, 0, 0, refused.arg(QStringLiteral("+48 h 1 s"), QStringLiteral("2")), 999 },
        // The reference camera's own offset takes it over.
        { 171000, 3600, 0, refused.arg(QStringLiteral("+48 h 30 min"), QStringLiteral("2")), 999 },
        // Two photos 328 days apart.
        { 0, 0, 328 * 86400.0, refused.arg(minus("7872 h"), QStringLiteral("328")), 999 },
        { 0, 0, -3 * 86400.0, refused.arg(QStringLiteral("+72 h"), QStringLiteral("3")), 999 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said.value_or(QString::number(c.expected)).toStdString());
        const auto r = shot(QStringLiteral("r.jpg"), kCanon, at(c.reference));
        const auto o = shot(QStringLiteral("o.jpg"), kSony, at(c.other));
        CameraSyncState state;
        state.setOffset(kCanonKey, c.referenceOffset);
        state.setOffset(kSonyKey, 999);
        // A refusal must leave the state as it was: the other camera keeps its 999 and no
        // reference is chosen.
        EXPECT_EQ(state.syncPair(*r, kCanonKey, *o, kSonyKey), c.said);
        EXPECT_EQ(state.offset(kSonyKey), c.expected);
        EXPECT_EQ(
            state.reference, c.said ? std::optional<QString>() : std::optional<QString>(kCanonKey));
        EXPECT_EQ(state.offsets.size(), 2);
    }
}

TEST(CameraSyncState, SwapReferenceTurnsTheRule)
{
    const auto a = shot(QStringLiteral("a.jpg"), kCanon, at(100));
    const auto b = shot(QStringLiteral("b.jpg"), kSony, at(40));
    CameraSyncState state;
    state.load(camerasOf({ kCanonKey, kSonyKey }), {}, { a, b });
    // Loading has already chosen a reference. Clearing it shows that the first photo is the
    // reference side when there is none.
    state.reference.reset();
    ASSERT_EQ(state.referenceSide(), 0);
    state.syncPair(*a, kCanonKey, *b, kSonyKey);
    EXPECT_EQ(state.offset(kSonyKey), 60);

    CameraSyncState swapped;
    swapped.load(camerasOf({ kCanonKey, kSonyKey }), {}, { a, b });
    // The swap reverses the pair and moves the reference with it, so the reference side is still
    // index 0. The same photos now give 40 - 100 = -60 for the other camera.
    swapped.swapReference();
    EXPECT_EQ(swapped.pair, (PhotoList { b, a }));
    EXPECT_EQ(swapped.reference, kSonyKey);
    EXPECT_EQ(swapped.referenceSide(), 0);
    swapped.syncPair(*b, kSonyKey, *a, kCanonKey);
    EXPECT_EQ(swapped.offset(kCanonKey), -60);

    // The reference on the second photo makes it the reference side.
    CameraSyncState second;
    second.load(camerasOf({ kCanonKey, kSonyKey }), {}, { a, b });
    // Set after loading, which would otherwise choose the first camera again.
    second.reference = kSonyKey;
    EXPECT_EQ(second.referenceSide(), 1);

    // A third camera as reference: the first photo is the reference side, and the reference
    // stays.
    CameraSyncState third;
    third.load(camerasOf({ kCanonKey, kSonyKey, kFujiKey }), {}, { a, b });
    third.reference = kFujiKey;
    EXPECT_EQ(third.referenceSide(), 0);
    // Syncing fills in a reference only when there is none, so the third camera keeps its role.
    third.syncPair(*a, kCanonKey, *b, kSonyKey);
    EXPECT_EQ(third.reference, kFujiKey);
    EXPECT_EQ(third.offset(kSonyKey), 60);
}

// Both sides are rounded before they are compared, so replacing a stored 0.4 by 0 is no change,
// while 0.6 counts as 1 and is one.
TEST(CameraSyncState, ChangesCompareRoundedOffsetsOfThisFolder)
{
    const struct
    {
        double stored;
        bool changed;
    } cases[] = { { 0.4, false }, { 0.6, true }, { -0.4, false }, { -0.5, true }, { 0, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const CameraOffsets stored { { QStringLiteral("A"), c.stored } };
        CameraSyncState state;
        state.load(camerasOf({ QStringLiteral("A") }), stored, {});
        EXPECT_FALSE(state.hasChanges(stored));
        state.setOffset(QStringLiteral("A"), 0);
        EXPECT_EQ(state.hasChanges(stored), c.changed);
        // Setting 0 keeps the entry instead of removing the key.
        EXPECT_TRUE(state.offsets.contains(QStringLiteral("A")));
    }
    // Keys of cameras outside the folder are not compared.
    CameraSyncState state;
    state.load(camerasOf({ QStringLiteral("A") }), {}, {});
    state.setOffset(QStringLiteral("Z"), 500);
    EXPECT_FALSE(state.hasChanges({}));
}

// Z stands for a camera outside the folder: its offset doesn't make clearing available, and
// clearing leaves it alone.
TEST(CameraSyncState, HoursAndClearingAll)
{
    CameraSyncState state;
    state.load(camerasOf({ QStringLiteral("A"), QStringLiteral("B") }),
        { { QStringLiteral("Z"), 30 } }, {});
    EXPECT_FALSE(state.canClearAll());
    state.shiftHours(QStringLiteral("A"), 1);
    state.shiftHours(QStringLiteral("A"), 1);
    EXPECT_EQ(state.offset(QStringLiteral("A")), 7200);
    EXPECT_TRUE(state.canClearAll());
    state.shiftHours(QStringLiteral("B"), -1);
    EXPECT_EQ(state.offset(QStringLiteral("B")), -3600);
    // B is at -1 h, so 60 more steps would reach -61 h. The value stops at -48 h instead.
    for (int i = 0; i < 60; ++i)
        state.shiftHours(QStringLiteral("B"), -1);
    EXPECT_EQ(state.offset(QStringLiteral("B")), -172800);
    state.clearAll();
    // Clearing writes an explicit 0 for each camera of the folder, so their keys remain in the
    // map.
    EXPECT_EQ(state.offsets,
        (CameraOffsets {
            { QStringLiteral("A"), 0 }, { QStringLiteral("B"), 0 }, { QStringLiteral("Z"), 30 } }));
    EXPECT_FALSE(state.canClearAll());
}

} // namespace
