// The synchronisation window offscreen: its loading, empty and camera states, the enabled states
// of the row and footer buttons, the two-photo rule, and that "Cancelar" changes nothing while
// "Aplicar" hands the working set over.

#include "CameraSyncTestSupport.h"
#include "support/FixtureMaker.h"
#include "support/LocalZone.h"
#include "support/TempDir.h"
#include "support/TextFit.h"

#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "tether/TetherState.h"
#include "tether/ui/CameraSyncSheet.h"
#include "tether/ui/CameraTimeline.h"
#include "tether/ui/OffsetEditor.h"
#include "views/common/DialogButtons.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SmallControl.h"
#include "views/common/SymbolDrawing.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace CameraSyncTest;

// Fills an application state by hand, builds the window on it and works its buttons and fields as
// a user would. The edits gather in the window's own working state, read through syncState(), and
// reach the application state when "Aplicar" is clicked, so the tests compare the two. Photos,
// stored offsets and selection have to be set before the window is made, since its page, rows and
// pair section depend on them. Several tests show the window in a dialog and measure fonts,
// symbols, positions and pixels.
class CameraSyncSheetTest : public ::testing::Test
{
protected:
    TempDir m_dir;
    Preferences m_preferences { m_dir.filePath(QStringLiteral("prefs.json")) };
    AppState m_state { m_preferences };
    QDialog m_dialog;

    // Nothing is scanned or filtered here: the photos are handed over and all of them made
    // visible. Without a selection the window has no pair section; two selected photos from two
    // cameras give it one.
    void show(
        const PhotoList &photos, const CameraOffsets &stored = {}, const PhotoList &selected = {})
    {
        m_state.setFolder(m_dir.path());
        m_state.setPhotos(photos);
        m_state.setVisible(photos);
        m_state.setCameraOffsets(stored);
        QSet<QUuid> ids;
        for (const std::shared_ptr<Photo> &photo : selected)
            ids.insert(photo->id());
        m_state.setSelection(ids);
    }

    // The seconds count from an instant that reads 14:00:00 in UTC, so 100 is 14:01:40.
    std::shared_ptr<Photo> photo(const QString &name, const Body &body, double seconds)
    {
        return shot(name, body, at(seconds), m_dir.path());
    }

    // The test folder still exists at this point, so writes that are pending can finish before it
    // is removed.
    void TearDown() override { flushMarkWrites(); }
};

TEST_F(CameraSyncSheetTest, LoadingThenOneCamera)
{
    // A real file whose metadata is still unread: the window reads it without blocking.
    FixtureMaker::JpegOptions options;
    options.tags = { { QStringLiteral("Exif.Image.Make"), QStringLiteral("FUJIFILM") },
        { QStringLiteral("Exif.Image.Model"), QStringLiteral("X-T4") },
        { QStringLiteral("Exif.Photo.DateTimeOriginal"), QStringLiteral("2026:10:06 14:30:05") } };
    const QString path = m_dir.filePath(QStringLiteral("one.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(path, options));
    ScannedItem item;
    item.url = path;
    item.previewURL = path;
    item.files = { path };
    show({ Photo::make(item) });

    CameraSyncSheet sheet(m_state, m_dialog);
    // Read straight after the window is made; the wait below is what lets the metadata arrive.
    EXPECT_EQ(sheet.page(), CameraSyncSheet::Page::loading);
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    EXPECT_EQ(sheet.progressText()->text(), QStringLiteral("0 de 1"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&sheet] { return sheet.page() != CameraSyncSheet::Page::loading; }, 30000));
    EXPECT_EQ(sheet.page(), CameraSyncSheet::Page::empty);
    EXPECT_EQ(sheet.emptyTitle()->text(),
        QStringLiteral("Todas las imágenes de esta carpeta son de la misma cámara"));
    // A single camera still gets an editor on the empty page, as its clock can be wrong without a
    // second camera to compare it with.
    ASSERT_NE(sheet.singleEditor(), nullptr);
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    QTest::keyClicks(sheet.singleEditor()->hoursField(), QStringLiteral("2"));
    // Two hours are 7200 seconds. The key has no third part because the file carries no serial
    // number.
    EXPECT_EQ(sheet.syncState().offset(QStringLiteral("FUJIFILM|X-T4")), 7200);
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    EXPECT_TRUE(sheet.clearAllButton()->isEnabled());
}

// The menu command opens the window only on an open folder with photos, and never over
// another sheet.
TEST_F(CameraSyncSheetTest, TheCommandOpensTheWindowOnlyWhenItMay)
{
    const std::shared_ptr<Photo> one = photo(QStringLiteral("a.jpg"), kCanon, 0);
    struct Case
    {
        const char *name;
        bool folder;
        PhotoList photos;
        std::optional<SheetKind> open;
        // The sheet open after the command. It equals the one before wherever the command must do
        // nothing.
        std::optional<SheetKind> after;
    };
    const Case cases[] = {
        { "no folder", false, {}, std::nullopt, std::nullopt },
        { "a folder without photos", true, {}, std::nullopt, std::nullopt },
        { "another sheet open", true, { one }, SheetKind::export_, SheetKind::export_ },
        { "a folder with photos", true, { one }, std::nullopt, SheetKind::cameraSync },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The cases share one state, so each sets the folder, the photos and the open sheet anew.
        m_state.setFolder(testCase.folder ? std::optional<QString>(m_dir.path()) : std::nullopt);
        m_state.setPhotos(testCase.photos);
        m_state.setVisible(testCase.photos);
        m_state.setActiveSheet(testCase.open);
        m_state.tether().openCameraSync();
        EXPECT_EQ(m_state.activeSheet(), testCase.after);
    }
}

TEST_F(CameraSyncSheetTest, NoCameraData)
{
    show(
        { photo(QStringLiteral("a.jpg"), Body {}, 0), photo(QStringLiteral("b.jpg"), Body {}, 5) });
    CameraSyncSheet sheet(m_state, m_dialog);
    EXPECT_EQ(sheet.page(), CameraSyncSheet::Page::empty);
    EXPECT_EQ(
        sheet.emptyTitle()->text(), QStringLiteral("No hay datos de cámara en estas imágenes"));
    // Unlike with a single camera there is no editor here: without make and model there is no key
    // to keep an offset under.
    EXPECT_EQ(sheet.singleEditor(), nullptr);
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    EXPECT_FALSE(sheet.clearAllButton()->isEnabled());
}

// The footer's buttons carry their titles at the footer's 13.5 points; its note stays at 12.
TEST_F(CameraSyncSheetTest, TheFooterSpeaksAtThirteenAndAHalfPoints)
{
    show({ photo(QStringLiteral("a.jpg"), Body {}, 0) });
    CameraSyncSheet sheet(m_state, m_dialog);
    for (const QPushButton *button :
        { sheet.clearAllButton(), sheet.cancelButton(), sheet.applyButton() }) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_EQ(button->font().pointSizeF(), 13.5);
        // Either the button's own hint or a minimum set on it may give the height, so the larger
        // of the two is compared with 32.
        EXPECT_GE(button->minimumSizeHint().expandedTo(button->minimumSize()).height(), 32);
    }
    const QWidget *footer = sheet.applyButton()->parentWidget();
    // Counted so that a missing note, or one with other words, fails the test instead of leaving
    // the size unchecked.
    int notes = 0;
    for (const QLabel *label : footer->findChildren<QLabel *>()) {
        if (label->text().startsWith(QStringLiteral("No se modifica ningún archivo"))) {
            EXPECT_EQ(label->font().pointSizeF(), 12);
            ++notes;
        }
    }
    EXPECT_EQ(notes, 1);
}

// Follows one window through a chain of clicks, each check building on the offsets left by the one
// before. The Canon starts at zero and the Sony at a stored hour.
TEST_F(CameraSyncSheetTest, RowButtonsFollowTheWorkingOffsets)
{
    show({ photo(QStringLiteral("a1.jpg"), kCanon, 0), photo(QStringLiteral("a2.jpg"), kCanon, 10),
             photo(QStringLiteral("b1.jpg"), kSony, 4) },
        { { kSonyKey, 3600 } });
    CameraSyncSheet sheet(m_state, m_dialog);
    ASSERT_EQ(sheet.page(), CameraSyncSheet::Page::cameras);
    ASSERT_EQ(sheet.rows().size(), 2);
    const CameraSyncSheet::Row &canon = sheet.rows().at(0);
    const CameraSyncSheet::Row &sony = sheet.rows().at(1);
    EXPECT_EQ(canon.key, kCanonKey);
    // Nothing is selected, so there are no two photos to compare.
    EXPECT_EQ(sheet.pairSection(), nullptr);
    // The camera without a stored offset is the reference.
    EXPECT_FALSE(canon.reference->isEnabled());
    EXPECT_EQ(canon.reference->text(), QStringLiteral("Es la referencia"));
    EXPECT_FALSE(canon.badge->isHidden());
    EXPECT_TRUE(sony.reference->isEnabled());
    EXPECT_EQ(sony.reference->text(), QStringLiteral("Usar como referencia"));
    EXPECT_TRUE(sony.badge->isHidden());
    // A row's "Sin ajuste" is enabled only while its own camera has an offset: not the Canon's at
    // 0, but the Sony's at 3600.
    EXPECT_FALSE(canon.clear->isEnabled());
    EXPECT_TRUE(sony.clear->isEnabled());
    EXPECT_TRUE(sheet.clearAllButton()->isEnabled());
    // The working offsets still equal the stored ones, so there is nothing to apply.
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    EXPECT_TRUE(canon.summary->text().startsWith(QStringLiteral("2 imágenes · ")));
    EXPECT_TRUE(sony.summary->text().startsWith(QStringLiteral("1 imagen · ")))
        << sony.summary->text().toStdString();
    EXPECT_EQ(sony.editor->hoursField()->text(), QStringLiteral("1"));
    EXPECT_EQ(sheet.timeline()->series().size(), 2);

    // "+1 h" twice, then "Sin ajuste".
    canon.plusHour->click();
    canon.plusHour->click();
    // Each click adds 3600 to the working offset, and the editor follows it.
    EXPECT_EQ(sheet.syncState().offset(kCanonKey), 7200);
    EXPECT_EQ(canon.editor->hoursField()->text(), QStringLiteral("2"));
    EXPECT_TRUE(canon.clear->isEnabled());
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    canon.clear->click();
    EXPECT_FALSE(canon.clear->isEnabled());
    // Back at zero the working set matches the stored one again. The button goes by that
    // difference and not by whether something was clicked.
    EXPECT_FALSE(sheet.applyButton()->isEnabled());

    // Another reference.
    sony.reference->click();
    // The reference has moved: the new one's button is disabled and the old one's is free again.
    EXPECT_FALSE(sony.reference->isEnabled());
    EXPECT_TRUE(canon.reference->isEnabled());

    // "Quitar todos los ajustes" disables itself and enables "Aplicar" (the stored 3600 goes).
    sheet.clearAllButton()->click();
    EXPECT_FALSE(sheet.clearAllButton()->isEnabled());
    EXPECT_FALSE(sony.clear->isEnabled());
    EXPECT_TRUE(sheet.applyButton()->isEnabled());

    // The editor writes whole seconds through: minutes beyond 59 count as 59.
    QTest::keyClicks(canon.editor->minutesField(), QStringLiteral("75"));
    // 75 is held to 59 minutes, and 59 × 60 = 3540.
    EXPECT_EQ(sheet.syncState().offset(kCanonKey), 3540);
    // Segment 1 is the minus and segment 0 the plus; choosing a sign keeps the amount.
    canon.editor->signPicker()->segment(1)->click();
    EXPECT_EQ(sheet.syncState().offset(kCanonKey), -3540);
}

TEST_F(CameraSyncSheetTest, TheRowButtonsAreSmallControls)
{
    show({ photo(QStringLiteral("a1.jpg"), kCanon, 0), photo(QStringLiteral("b1.jpg"), kSony, 4) });
    CameraSyncSheet sheet(m_state, m_dialog);
    ASSERT_EQ(sheet.page(), CameraSyncSheet::Page::cameras);
    ASSERT_EQ(sheet.rows().size(), 2);
    for (const CameraSyncSheet::Row &row : sheet.rows()) {
        for (const QPushButton *button :
            { row.minusHour, row.plusHour, row.clear, row.reference }) {
            SCOPED_TRACE(QString(row.key + QStringLiteral(": ") + button->text()).toStdString());
            EXPECT_DOUBLE_EQ(button->font().pointSizeF(), SmallControl::fontPoints());
            // Equal minimum and maximum pin the height, so the layout cannot stretch or squeeze
            // the button.
            EXPECT_EQ(button->minimumHeight(), SmallControl::height);
            EXPECT_EQ(button->maximumHeight(), SmallControl::height);
        }
    }
    // The offset editor above them keeps the regular size.
    EXPECT_NE(sheet.rows().at(0).editor->maximumHeight(), SmallControl::height);
}

TEST_F(CameraSyncSheetTest, RoundedStoredOffsetsAreNoChange)
{
    // Stored offsets are compared after rounding. Clearing 0.4 changes nothing, as it already
    // counts as 0, while 0.6 counts as 1 and its removal is a change to apply.
    for (const double stored : { 0.4, 0.6 }) {
        SCOPED_TRACE(stored);
        show(
            { photo(QStringLiteral("a.jpg"), kCanon, 0), photo(QStringLiteral("b.jpg"), kSony, 4) },
            { { kSonyKey, stored } });
        CameraSyncSheet sheet(m_state, m_dialog);
        ASSERT_EQ(sheet.rows().size(), 2);
        const CameraSyncSheet::Row &sony = sheet.rows().at(1);
        ASSERT_EQ(sony.key, kSonyKey);
        // Enabled in both passes, so even the 0.4 that rounds to nothing can be cleared.
        EXPECT_TRUE(sony.clear->isEnabled());
        sony.clear->click();
        EXPECT_EQ(sheet.applyButton()->isEnabled(), stored > 0.5);
    }
}

TEST_F(CameraSyncSheetTest, CancelLeavesEverythingAsItWas)
{
    const auto a = photo(QStringLiteral("a.jpg"), kCanon, 0);
    const auto b = photo(QStringLiteral("b.jpg"), kSony, 4);
    // The second key belongs to no camera in this folder; cancelling must leave it alone as well.
    const CameraOffsets stored { { kSonyKey, 60 }, { QStringLiteral("elsewhere"), 30 } };
    show({ a, b }, stored);
    const QDateTime before = *b->meta()->date;
    CameraSyncSheet sheet(m_state, m_dialog);
    // Three kinds of edit, a row button, the footer's button and typing, so that the working
    // offsets have been through real changes when the window is cancelled.
    sheet.rows().at(0).plusHour->click();
    sheet.clearAllButton()->click();
    QTest::keyClicks(sheet.rows().at(1).editor->secondsField(), QStringLiteral("9"));
    QSignalSpy rejected(&m_dialog, &QDialog::rejected);
    sheet.cancelButton()->click();
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_EQ(m_state.cameraOffsets(), stored);
    EXPECT_EQ(*b->meta()->date, before);
    // Zero although 60 is stored: show() hands the offsets over without dating the photos anew,
    // and a cancelled window must not do it either.
    EXPECT_EQ(b->timeOffset(), 0);
    EXPECT_FALSE(m_state.toast());
}

// Setting a pair to the same moment gives the camera that is not the reference the difference to
// the reference's corrected time. The test goes through it three times, with a change of reference
// and an added hour in between, and then applies the result.
TEST_F(CameraSyncSheetTest, PairRuleThenApply)
{
    const auto a = photo(QStringLiteral("a.jpg"), kCanon, 100);
    const auto b = photo(QStringLiteral("b.jpg"), kSony, 40);
    const auto a2 = photo(QStringLiteral("a2.jpg"), kCanon, 130);
    show({ a, b, a2 }, { { QStringLiteral("elsewhere"), 30 } }, { a, b });
    CameraSyncSheet sheet(m_state, m_dialog);
    ASSERT_NE(sheet.pairSection(), nullptr);
    ASSERT_NE(sheet.syncPairButton(), nullptr);
    sheet.syncPairButton()->click();
    // The Canon is the reference at 100 and the Sony's photo stands at 40, so the Sony needs 100 -
    // 40 = 60 seconds, which the editor shows as one minute.
    EXPECT_EQ(sheet.syncState().offset(kSonyKey), 60);
    EXPECT_EQ(sheet.rows().at(1).editor->minutesField()->text(), QStringLiteral("1"));
    sheet.swapButton()->click();
    EXPECT_EQ(sheet.syncState().reference, kSonyKey);
    sheet.syncPairButton()->click();
    // Now the Sony is the reference. Its corrected time is 40 + 60 = 100, the same as the Canon's,
    // so the Canon needs nothing.
    EXPECT_EQ(sheet.syncState().offset(kCanonKey), 0);
    sheet.rows().at(1).plusHour->click();
    sheet.syncPairButton()->click();
    // The extra hour makes the Sony's offset 3660 and its time 40 + 3660 = 3700, so the Canon
    // needs 3700 - 100 = 3600.
    EXPECT_EQ(sheet.syncState().offset(kCanonKey), 3600);

    QSignalSpy accepted(&m_dialog, &QDialog::accepted);
    sheet.applyButton()->click();
    EXPECT_EQ(accepted.size(), 1);
    // The whole working set went over, also the key of a camera outside this folder.
    EXPECT_EQ(m_state.cameraOffsets(),
        (CameraOffsets {
            { kCanonKey, 3600 }, { kSonyKey, 3660 }, { QStringLiteral("elsewhere"), 30 } }));
    // Both photos end at the same instant: 100 + 3600 and 40 + 3660 are both 3700.
    EXPECT_EQ(*a->meta()->date, at(3700));
    EXPECT_EQ(*b->meta()->date, at(3700));
    ASSERT_TRUE(m_state.toast());
    EXPECT_EQ(m_state.toast()->message, QStringLiteral("Hora de las cámaras sincronizada"));
}

// The two photo cards with long camera names: the whole capture date shows, seconds included
// (the instants are compared by them), and a name too long for its card ends with "…".
// At the size the window takes on a laptop and at its smallest (on a screen under 1,020 px
// wide), with a long camera name: nothing is cut bare, and the pair cards' dates show whole.
TEST_F(CameraSyncSheetTest, PairCardsShowTheWholeDateAndFitLongNames)
{
    // The dates show in the local zone: the instants below read as written in UTC.
    const LocalZoneGuard zone("UTC");
    // This name has to show whole even in the smaller window, while the next one is long enough to
    // be shortened.
    const Body rebel { QStringLiteral("Canon"), QStringLiteral("Canon EOS DIGITAL REBEL"),
        std::nullopt };
    const Body powerShot { QStringLiteral("Canon"),
        QStringLiteral("Canon PowerShot SD1000 Digital ELPH"), std::nullopt };
    const auto a = photo(QStringLiteral("a.jpg"), rebel, 100);
    const auto b = photo(QStringLiteral("b.jpg"), powerShot, 47);
    show({ a, b }, {}, { a, b });
    for (const QSize screen : { QSize(1366, 741), QSize(1000, 700) }) {
        // The screen sizes are turned into the window's size here, so the loop tests sizes that
        // the window would really take.
        const QSize size = syncWindowSize(screen);
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(size.width()).arg(size.height()).toStdString());
        QDialog dialog;
        CameraSyncSheet sheet(m_state, dialog);
        // The sheet opens its dialog at its own size, as at this one.
        sheet.setFixedSize(size);
        dialog.resize(size);
        dialog.show();
        ASSERT_NE(sheet.pairSection(), nullptr);
        // Lets the layout settle, as the shortened names depend on the final widths.
        QCoreApplication::processEvents();
        QStringList texts;
        for (const QLabel *label : sheet.pairSection()->findChildren<QLabel *>())
            texts << label->text();
        // 100 seconds after the base instant is 14:01:40, and 47 seconds after it is 14:00:47 for
        // the other card.
        EXPECT_TRUE(texts.contains(QStringLiteral("06/10/2026  14:01:40")))
            << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("06/10/2026  14:00:47")))
            << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Canon EOS DIGITAL REBEL")));
        // The shortening happens in the label's text itself, so the ellipsis can be found there.
        // The start is checked too, which rules out a name cut at the front.
        EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [](const QString &text) {
            return text.startsWith(QStringLiteral("Canon PowerShot"))
                && text.endsWith(QChar(0x2026));
        })) << texts.join(u'|').toStdString();
        // Looks at the whole dialog and not just the pair section, so a text that does not fit
        // anywhere in the window fails the test.
        const QStringList problems = textFitProblems(dialog);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(CameraSyncSheetTest, PairRuleSaysWhyAnOffsetBeyond48HoursIsNotSet)
{
    // Two photos 328 days apart: the camera of one had the wrong date.
    const auto a = photo(QStringLiteral("a.jpg"), kCanon, 0);
    // 328 days are 328 × 24 = 7872 hours, far beyond the limit of 48. The Sony is ahead of the
    // reference, hence the minus in the message.
    const auto b = photo(QStringLiteral("b.jpg"), kSony, 328 * 86400.0);
    show({ a, b }, { { kSonyKey, 60 } }, { a, b });
    CameraSyncSheet sheet(m_state, m_dialog);
    ASSERT_NE(sheet.pairMessage(), nullptr);
    EXPECT_TRUE(sheet.pairMessage()->isHidden());

    sheet.syncPairButton()->click();
    EXPECT_FALSE(sheet.pairMessage()->isHidden());
    EXPECT_EQ(sheet.pairMessage()->text(),
        QStringLiteral("No se puede ajustar: haría falta un ajuste de \u22127872 h (unos 328 días) "
                       "y el máximo es de 48 h. Comprueba que las dos imágenes son del mismo "
                       "momento."));
    // Nothing was set: the stored minute stays, and there is nothing to apply.
    EXPECT_EQ(sheet.syncState().offset(kSonyKey), 60);
    // The editors must agree with the working state: one minute for the Sony and zero for the
    // Canon, with no hours in either.
    for (const CameraSyncSheet::Row &row : sheet.rows()) {
        EXPECT_EQ(row.editor->minutesField()->text(),
            row.key == kSonyKey ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(row.editor->hoursField()->text(), QStringLiteral("0"));
    }
    EXPECT_FALSE(sheet.applyButton()->isEnabled());

    // Swapping the reference clears the message; the other way round is refused too.
    sheet.swapButton()->click();
    EXPECT_TRUE(sheet.pairMessage()->isHidden());
    sheet.syncPairButton()->click();
    EXPECT_FALSE(sheet.pairMessage()->isHidden());
    // The sign turns with the reference. The Sony's stored minute counts now as well, making 7872
    // hours and 1 minute, but the message tells whole hours.
    EXPECT_TRUE(sheet.pairMessage()->text().contains(QStringLiteral("+7872 h")));
    EXPECT_EQ(sheet.syncState().offset(kCanonKey), 0);
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
}

} // namespace

// "Son del mismo momento" is the section's prominent button (Return stays with "Aplicar"), and
// the equal sign between the two cards is as tall as an 18-point line.
TEST_F(CameraSyncSheetTest, TheSameMomentButtonIsProminentBesideAnEighteenPointEqualSign)
{
    const auto a = photo(QStringLiteral("a.jpg"), kCanon, 100);
    const auto b = photo(QStringLiteral("b.jpg"), kSony, 40);
    show({ a, b }, {}, { a, b });
    QDialog dialog;
    CameraSyncSheet sheet(m_state, dialog);
    dialog.show();
    ASSERT_NE(sheet.pairSection(), nullptr);
    QCoreApplication::processEvents();
    QPushButton *same = sheet.syncPairButton();
    ASSERT_NE(same, nullptr);
    // A focused button is drawn differently, which would make the comparison of pictures below
    // pass for the wrong reason.
    same->clearFocus();
    ASSERT_FALSE(same->hasFocus());
    EXPECT_FALSE(same->isDefault());
    EXPECT_FALSE(same->autoDefault());
    // Looking prominent must not make this the button that Return presses: someone who types an
    // offset and presses Return expects to apply it.
    EXPECT_EQ(DialogButtons::returnButton(dialog), sheet.applyButton());
    // Drawn unlike a plain button with the same words, symbol and size.
    auto *plain = new QPushButton(same->icon(), same->text(), same->parentWidget());
    // With the same parent, icon, words and size, the only thing left to differ between the two
    // pictures is the style of the button.
    plain->setIconSize(same->iconSize());
    plain->setFixedSize(same->size());
    plain->setAutoDefault(false);
    EXPECT_NE(plain->grab().toImage(), same->grab().toImage());
    delete plain;

    const auto *equal = sheet.pairSection()->findChild<QLabel *>(QStringLiteral("pairEqual"));
    ASSERT_NE(equal, nullptr);
    // The symbol is a pixmap, so its size is compared in pixels derived from 18 points, with the
    // screen's scale taken out.
    const int side = SymbolDrawing::pixels(18);
    EXPECT_EQ(equal->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
}

// The section's two buttons stand together, 8 apart, their column centred on the height of the
// photo cards beside them.
TEST_F(CameraSyncSheetTest, ThePairButtonsStandTogetherCentredBesideTheCards)
{
    const auto a = photo(QStringLiteral("a.jpg"), kCanon, 100);
    const auto b = photo(QStringLiteral("b.jpg"), kSony, 40);
    show({ a, b }, {}, { a, b });
    for (const QSize screen : { QSize(1366, 741), QSize(1000, 700) }) {
        const QSize size = syncWindowSize(screen);
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(size.width()).arg(size.height()).toStdString());
        QDialog dialog;
        CameraSyncSheet sheet(m_state, dialog);
        sheet.setFixedSize(size);
        dialog.show();
        ASSERT_NE(sheet.pairSection(), nullptr);
        QCoreApplication::processEvents();
        const QWidget *section = sheet.pairSection();
        // The buttons and the cards may have different parents, so their places are brought into
        // the section's coordinates before they are compared.
        const auto inSection = [section](const QWidget *widget) {
            return QRect(widget->mapTo(section, QPoint()), widget->size());
        };
        const QRect same = inSection(sheet.syncPairButton());
        const QRect swap = inSection(sheet.swapButton());
        const QList<QLabel *> thumbnails
            = section->findChildren<QLabel *>(QStringLiteral("pairThumbnail"));
        ASSERT_EQ(thumbnails.size(), 2);
        // The thumbnail's parent is the photo card, whose height the buttons are centred on.
        const QRect card = inSection(thumbnails.constFirst()->parentWidget());
        // QRect::bottom() is the last row inside the rectangle. A button 32 high at 0 ends at 31,
        // and with the next one at 40 the gap is 40 - 31 - 1 = 8.
        EXPECT_EQ(swap.top() - same.bottom() - 1, 8);
        const int above = same.top() - card.top();
        const int below = card.bottom() - swap.bottom();
        // When the space left over is odd, one side gets a pixel more than the other.
        EXPECT_LE(std::abs(above - below), 1) << above << " above, " << below << " below";
    }
}

// The window's symbols stand at their point sizes: the header's at 22, the empty state's camera
// at 36, each section title's at 15.
TEST_F(CameraSyncSheetTest, SymbolsStandAtTheirPointSizes)
{
    // A missing label gives an invalid size, which equals none of the expected ones, so the check
    // fails instead of reading through a null pointer.
    const auto side = [](const QWidget &within, const QString &name) {
        const auto *label = within.findChild<QLabel *>(name);
        return label ? label->pixmap().deviceIndependentSize().toSize() : QSize();
    };
    show({ photo(QStringLiteral("a.jpg"), Body {}, 0) });
    {
        // This window is gone before the state is filled again for the next one, so it never sees
        // the new photos.
        CameraSyncSheet sheet(m_state, m_dialog);
        ASSERT_EQ(sheet.page(), CameraSyncSheet::Page::empty);
        const int header = SymbolDrawing::pixels(22);
        const int empty = SymbolDrawing::pixels(36);
        EXPECT_EQ(side(sheet, QStringLiteral("headerSymbol")), QSize(header, header));
        EXPECT_EQ(side(sheet, QStringLiteral("emptySymbol")), QSize(empty, empty));
    }
    show({ photo(QStringLiteral("a1.jpg"), kCanon, 0), photo(QStringLiteral("b1.jpg"), kSony, 4) });
    CameraSyncSheet sheet(m_state, m_dialog);
    ASSERT_EQ(sheet.page(), CameraSyncSheet::Page::cameras);
    const QList<QLabel *> titles = sheet.findChildren<QLabel *>(QStringLiteral("sectionSymbol"));
    // Two titles, since nothing is selected and the pair section with its own title is absent.
    ASSERT_EQ(titles.size(), 2);
    const int section = SymbolDrawing::pixels(15);
    for (const QLabel *title : titles)
        EXPECT_EQ(title->pixmap().deviceIndependentSize().toSize(), QSize(section, section));
}

// The capture dates of the pair cards (12 points) and the ends of the timeline (11 points) stand
// in the desktop's fixed-pitch face at their sizes, as the other file names and codes do.
TEST_F(CameraSyncSheetTest, CaptureDatesStandInTheFixedPitchFace)
{
    const auto a = photo(QStringLiteral("a.jpg"), kCanon, 100);
    const auto b = photo(QStringLiteral("b.jpg"), kSony, 40);
    show({ a, b }, {}, { a, b });
    CameraSyncSheet sheet(m_state, m_dialog);
    ASSERT_EQ(sheet.page(), CameraSyncSheet::Page::cameras);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const struct
    {
        const char *name;
        // Two cards have a date each, while the timeline has one label at either end. A renamed or
        // missing label fails on this count instead of skipping the checks.
        int count;
        qreal points;
    } cases[] = {
        { "pairDate", 2, 12 },
        { "timelineFirstDate", 1, 11 },
        { "timelineLastDate", 1, 11 },
    };
    for (const auto &place : cases) {
        SCOPED_TRACE(place.name);
        const QList<QLabel *> labels = sheet.findChildren<QLabel *>(QLatin1String(place.name));
        ASSERT_EQ(labels.size(), place.count);
        for (const QLabel *label : labels) {
            EXPECT_FALSE(label->text().isEmpty());
            // The families are what the label asks for; QFontInfo below tells which font the
            // system really gives for it, and whether that one has a fixed pitch.
            EXPECT_EQ(label->font().families(), fixed.families());
            EXPECT_EQ(QFontInfo(label->font()).family(), QFontInfo(fixed).family());
            EXPECT_TRUE(QFontInfo(label->font()).fixedPitch());
            EXPECT_EQ(label->font().pointSizeF(), place.points);
            EXPECT_EQ(label->font().weight(), QFont::Normal);
        }
    }
}

// The reference badge stands at its own height, centred beside the camera's name, on a capsule:
// each row of its pixels begins where a shape with ends as round as half its height begins.
TEST_F(CameraSyncSheetTest, TheReferenceBadgeIsACapsuleAtItsOwnHeight)
{
    show({ photo(QStringLiteral("a1.jpg"), kCanon, 0), photo(QStringLiteral("b1.jpg"), kSony, 4) });
    QDialog dialog;
    CameraSyncSheet sheet(m_state, dialog);
    dialog.show();
    ASSERT_EQ(sheet.page(), CameraSyncSheet::Page::cameras);
    QCoreApplication::processEvents();
    QLabel *badge = sheet.rows().at(0).badge;
    const QLabel *name = sheet.rows().at(0).label;
    ASSERT_FALSE(badge->isHidden());
    // The name has to be the taller of the two, or the next check could not tell a badge stretched
    // to the row from one at its own height.
    ASSERT_GT(name->height(), badge->sizeHint().height());
    EXPECT_EQ(badge->height(), badge->sizeHint().height());
    const int nameMiddle = name->mapTo(&sheet, name->rect().center()).y();
    const int badgeMiddle = badge->mapTo(&sheet, badge->rect().center()).y();
    // Both middles are whole pixels, so an even and an odd height can differ by one.
    EXPECT_LE(std::abs(nameMiddle - badgeMiddle), 1);

    const QImage image = badge->grab().toImage();
    // On a scaled screen the picture has more pixels than the widget has units, so every place
    // found in it is divided by this ratio.
    const qreal ratio = image.devicePixelRatio();
    // The corner lies outside the rounded end, so its colour is what surrounds the badge.
    const QColor background = image.pixelColor(0, 0);
    // The three channel differences are added, and a sum of up to 12 still counts as background,
    // so the faintest edge pixels are passed over.
    const auto differs = [&background](const QColor &color) {
        return std::abs(color.red() - background.red())
            + std::abs(color.green() - background.green())
            + std::abs(color.blue() - background.blue())
            > 12;
    };
    const qreal height = image.height() / ratio;
    const qreal radius = height / 2;
    // For each row, finds the first pixel from the left that belongs to the badge. Only the left
    // half is searched, as the rounded end lies there.
    for (int y = 0; y < image.height(); ++y) {
        int first = -1;
        for (int x = 0; x < image.width() / 2 && first < 0; ++x) {
            if (differs(image.pixelColor(x, y)))
                first = x;
        }
        // The distance of the middle of this row from the middle of the badge, negative in the
        // upper half.
        const qreal centre = (y + 0.5) / ratio - radius;
        // Where a circle of that radius begins in this row. For a badge 20 high the radius is 10:
        // the top row lies 9.5 off the middle and begins at 10 - √9.75, about 6.9, while a row
        // beside the middle begins almost at 0. The lower bound of zero keeps rounding from giving
        // the root of a negative number.
        const qreal edge
            = radius - std::sqrt(std::max<qreal>(0, radius * radius - centre * centre));
        SCOPED_TRACE(y);
        // Still -1 if the row has no pixel of the badge at all.
        ASSERT_GE(first, 0);
        EXPECT_NEAR(first / ratio, edge, 1.5);
    }
}

// A row's offset editor writes through the working offsets and shows the sign they give back.
TEST_F(CameraSyncSheetTest, TheOffsetEditorShowsTheSignOfTheWrittenOffset)
{
    enum class Edit { plus, minus, hours };
    const struct
    {
        const char *name;
        double stored;
        Edit edit;
        // Used by the hours edit alone; the two sign edits leave it empty.
        const char *typed;
        double written;
        // The segment that must end up checked: 0 for plus, 1 for minus.
        int selected;
    } cases[] = {
        { "minus on zero writes zero, still plus", 0, Edit::minus, "", 0, 0 },
        { "plus on a negative offset", -3725, Edit::plus, "", 3725, 0 },
        { "hours typed under minus", -30, Edit::hours, "2", -7230, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        show({ photo(QStringLiteral("a1.jpg"), kCanon, 0),
                 photo(QStringLiteral("a2.jpg"), kCanon, 10),
                 photo(QStringLiteral("b1.jpg"), kSony, 4) },
            { { kSonyKey, c.stored } });
        CameraSyncSheet sheet(m_state, m_dialog);
        ASSERT_EQ(sheet.rows().size(), 2);
        const OffsetEditor *editor = sheet.rows().at(1).editor;
        switch (c.edit) {
        case Edit::plus:
            editor->signPicker()->segment(0)->click();
            break;
        case Edit::minus:
            editor->signPicker()->segment(1)->click();
            break;
        case Edit::hours:
            QTest::keyClicks(editor->hoursField(), QString::fromUtf8(c.typed));
            break;
        }
        // Plus turns -3725 into 3725, the same 1 h 2 min 5 s the other way. Typing 2 hours under
        // minus beside the stored 30 seconds gives -(2 × 3600 + 30) = -7230.
        EXPECT_EQ(sheet.syncState().offset(kSonyKey), c.written);
        // The picker's values are 1 and -1, not the segment numbers. For minus on a zero offset it
        // must return to 1, because zero has no sign to keep.
        EXPECT_EQ(
            editor->signPicker()->selected(), std::optional<double>(c.selected == 0 ? 1 : -1));
        // The segments are checked besides the picker's value, since a click on minus marks that
        // segment by itself and the editor has to take the mark back when zero was written.
        EXPECT_TRUE(editor->signPicker()->segment(c.selected)->isChecked());
        EXPECT_FALSE(editor->signPicker()->segment(1 - c.selected)->isChecked());
    }
}
