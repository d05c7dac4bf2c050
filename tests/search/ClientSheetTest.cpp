// The client selection window offscreen and its core: the counters, the chosen photos, copying
// the missing numbers, the window's size on three screens, when "Aplicar" can be used and what
// applying does to the marks, the filter, the selection and the stored choices; and the probe's
// run over real files, read back from the marks attribute and the folder's marks file.

#include "SearchTestSupport.h"
#include "support/AppSession.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "marks/FlushMarkWrites.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/OpProgress.h"
#include "model/PhotoFilter.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "search/ClientSelection.h"
#include "search/ui/ClientMatchDelegate.h"
#include "search/ui/ClientSelectionSheet.h"
#include "settings/Palette.h"
#include "views/common/EqualDigits.h"
#include "views/common/SymbolDrawing.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using PhotoList = QList<std::shared_ptr<Photo>>;

using SearchTest::names;

// Gives each test its own folder, preferences and state over seven photos. Their numbers are
// picked for the matching: 0533 exists under two prefixes, 0600 to 0602 form a run, and the others
// are found once.
class ClientSheetTest : public ::testing::Test
{
protected:
    // The order of these members matters: the preferences take their path from the folder and the
    // state takes the preferences, and destruction runs the other way round, so the folder goes
    // after both.
    TempDir m_dir;
    Preferences m_preferences { m_dir.filePath(QStringLiteral("prefs.json")) };
    AppState m_state { m_preferences };
    QDialog m_dialog;
    PhotoList m_photos;

    // Real JPEGs, so that applying stores their marks.
    void SetUp() override
    {
        const QStringList files { "DSC_0412.jpg", "DSC_0415.jpg", "IMG_0533.jpg", "DSC_0533.jpg",
            "DSC_0600.jpg", "DSC_0601.jpg", "DSC_0602.jpg" };
        for (const QString &name : files) {
            const QString path = m_dir.filePath(name);
            ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
            m_photos.append(SearchTest::photo({ path }));
        }
        m_state.setFolder(m_dir.path());
        m_state.setPhotos(m_photos);
        // The empty filter makes the state start with every photo visible, which is the situation
        // the tests compare against.
        m_state.applyFilter(PhotoFilter());
    }

    // TearDown runs before the members are destroyed, so the temporary folder still exists when
    // the outstanding mark writes are flushed into it.
    void TearDown() override { flushMarkWrites(); }

    // Gives nullptr for a name outside the fixture. The callers here dereference the result at
    // once, so they may pass only names listed in SetUp.
    std::shared_ptr<Photo> named(const QString &name) const
    {
        for (const std::shared_ptr<Photo> &photo : m_photos) {
            if (photo->name() == name)
                return photo;
        }
        return nullptr;
    }

    // Turns names into the form the state's selection has; as a set, it makes comparisons
    // independent of order.
    QSet<QUuid> ids(const QStringList &list) const
    {
        QSet<QUuid> set;
        for (const QString &name : list)
            set.insert(named(name)->id());
        return set;
    }
};

// Checks the size calculation on given screens first, then that a real sheet and its message
// column take the sizes calculated for the screen the test runs on.
TEST_F(ClientSheetTest, PreferredSizeFollowsTheScreen)
{
    struct Case
    {
        std::optional<QSize> screen;
        QSize sheet;
        int column;
    };
    // The figures agree with the screen less 80 by 70, held between 940 by 620 and 1180 by 780.
    // For 1100 by 800 that is 1020 by 730; for 1000 by 600 the lower limits win, so the sheet is
    // taller than the screen. The column is 40% of the width, up to 440: 1020 gives 408, while
    // 1180 would give 472 and is held at 440.
    const Case cases[] = {
        { QSize(1440, 875), QSize(1180, 780), 440 },
        { QSize(1000, 600), QSize(940, 620), 376 },
        { QSize(1100, 800), QSize(1020, 730), 408 },
        { QSize(3840, 2160), QSize(1180, 780), 440 },
        { std::nullopt, QSize(1180, 780), 440 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sheet.width());
        const QSize size = ClientSelection::preferredSize(c.screen);
        EXPECT_EQ(size, c.sheet);
        EXPECT_EQ(ClientSelection::messageColumnWidth(size.width()), c.column);
    }
    ClientSelectionSheet sheet(m_state, m_dialog);
    // Without a primary screen the calculation gets no size, as in the last case above, so the
    // test needs no particular display.
    const QSize expected = ClientSelection::preferredSize(QGuiApplication::primaryScreen()
            ? std::optional<QSize>(QGuiApplication::primaryScreen()->availableGeometry().size())
            : std::nullopt);
    EXPECT_EQ(sheet.size(), expected);
    EXPECT_EQ(
        sheet.messageColumn()->width(), ClientSelection::messageColumnWidth(expected.width()));
}

// Takes one sheet through the empty state, a message found completely, a mixed one, rows left out
// by mouse, a long range and clearing. The steps build on each other, so their order matters.
TEST_F(ClientSheetTest, CountersAndChosenPhotosFollowTheMessage)
{
    ClientSelectionSheet sheet(m_state, m_dialog);
    m_dialog.show();
    EXPECT_FALSE(sheet.showsList());
    EXPECT_EQ(sheet.numbersTile().value->text(), "0");
    EXPECT_EQ(sheet.foundTile().value->text(), "0");
    // isHidden() tells whether the widget itself was hidden, whatever its parents do, so the
    // result doesn't hang on the dialog being on screen.
    EXPECT_TRUE(sheet.severalTile().frame->isHidden());
    EXPECT_TRUE(sheet.missingTile().frame->isHidden());
    EXPECT_TRUE(sheet.copyButton()->isHidden());
    EXPECT_FALSE(sheet.clearButton()->isEnabled());
    EXPECT_EQ(sheet.applyButton()->text(), QStringLiteral("Aplicar a 0 imágenes"));
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    EXPECT_EQ(sheet.editor()->placeholderText(),
        QStringLiteral("Por ejemplo:\n«Hola! Me quedo con la 0412, 415, 433,\n"
                       "DSC_0533 y de la 600 a la 605»"));

    // All found once: no "Con varias", no "No están", no copy button.
    QTest::keyClicks(sheet.editor(), QStringLiteral("0412, 415"));
    // The keys arrive one by one, so the sheet passes through partial numbers such as "04"; the
    // counters must describe the final text. "415" finds DSC_0415 without its leading zero.
    EXPECT_TRUE(sheet.showsList());
    EXPECT_EQ(sheet.numbersTile().value->text(), "2");
    EXPECT_EQ(sheet.foundTile().value->text(), "2");
    EXPECT_TRUE(sheet.severalTile().frame->isHidden());
    EXPECT_TRUE(sheet.copyButton()->isHidden());
    EXPECT_EQ(sheet.applyButton()->text(), QStringLiteral("Aplicar a 2 imágenes"));

    // 533 designates two photos, DSC_0533 one of them again, 9999 and 0777 nothing.
    sheet.editor()->setPlainText(QStringLiteral("533 DSC_0533 9999 600-602 0777"));
    // A reference to the sheet's own model: the reads further down see what the clicks and the
    // typing have changed.
    ClientSelection &selection = sheet.selection();
    // The range opens into three matches, and 533, DSC_0533, 9999 and 0777 add four. The tiles
    // split the 7 into 4 found once, 1 with several photos and 2 missing.
    EXPECT_EQ(selection.matches().size(), 7);
    EXPECT_EQ(sheet.numbersTile().value->text(), "7");
    EXPECT_EQ(sheet.foundTile().value->text(), "4");
    EXPECT_FALSE(sheet.severalTile().frame->isHidden());
    EXPECT_EQ(sheet.severalTile().value->text(), "1");
    EXPECT_FALSE(sheet.missingTile().frame->isHidden());
    EXPECT_EQ(sheet.missingTile().value->text(), "2");
    EXPECT_FALSE(sheet.copyButton()->isHidden());
    // Photos are listed once however many matches bring them: three from the range and two from
    // "533" make 5, and "DSC_0533" adds none.
    EXPECT_EQ(names(selection.chosenPhotos()),
        (QStringList {
            "DSC_0600.jpg", "DSC_0601.jpg", "DSC_0602.jpg", "IMG_0533.jpg", "DSC_0533.jpg" }));
    EXPECT_EQ(sheet.applyButton()->text(), QStringLiteral("Aplicar a 5 imágenes"));
    // The rows draw (a cached thumbnail in one chip, the badge, the missing text).
    const Photo &cached = *named("DSC_0533.jpg");
    QImage thumbnail(40, 30, QImage::Format_RGB32);
    thumbnail.fill(Qt::red);
    // The cache is shared by the whole process, so the entry is removed again after the drawing;
    // otherwise it would outlive this test. The last argument equals 40 × 30 pixels at 4 bytes
    // each.
    ImagePipeline::shared().thumbCache().insert(
        ImagePipeline::thumbKey(cached), std::make_shared<ImageBox>(thumbnail, 40), 4800);
    // Grabbing the list makes the delegate paint its rows; the check is only that an image comes
    // out, not what it looks like.
    EXPECT_FALSE(sheet.list()->grab().isNull());
    ImagePipeline::shared().thumbCache().remove(ImagePipeline::thumbKey(cached));

    // Leaving out "533" keeps DSC_0533, which "DSC_0533" still brings; the row dims.
    const int row533 = 3;
    ASSERT_EQ(selection.matches().at(row533).token, "533");
    // visualRect() answers in viewport coordinates, so the row has to be scrolled into view before
    // its rectangle is taken, or the click could land outside the viewport.
    sheet.list()->scrollTo(selection.index(row533));
    const QRect rect = sheet.list()->visualRect(selection.index(row533));
    // The click point comes from the delegate's own geometry, so this keeps working if the check
    // box moves within the row. Item views take their mouse events on the viewport.
    QTest::mouseClick(sheet.list()->viewport(), Qt::LeftButton, {},
        ClientMatchDelegate::checkBoxRect(rect).center());
    EXPECT_FALSE(selection.matches().at(row533).include);
    EXPECT_EQ(ClientMatchDelegate::rowOpacity(selection.matches().at(row533)), 0.5);
    EXPECT_EQ(names(selection.chosenPhotos()),
        (QStringList { "DSC_0600.jpg", "DSC_0601.jpg", "DSC_0602.jpg", "DSC_0533.jpg" }));
    EXPECT_EQ(sheet.applyButton()->text(), QStringLiteral("Aplicar a 4 imágenes"));
    // The tile counts matches, not chosen photos, so leaving a row out changes the button's number
    // from 5 to 4 but not this one.
    EXPECT_EQ(sheet.foundTile().value->text(), "4");

    // A missing match cannot be left out and stays at full opacity.
    const int missingRow = 5;
    ASSERT_TRUE(selection.matches().at(missingRow).photos.isEmpty());
    const QRect missingRect = sheet.list()->visualRect(selection.index(missingRow));
    QTest::mouseClick(sheet.list()->viewport(), Qt::LeftButton, {},
        ClientMatchDelegate::checkBoxRect(missingRect).center());
    EXPECT_TRUE(selection.matches().at(missingRow).include);
    // The refusal is checked on both ways in: the flags that tell the view the row isn't
    // checkable, and setData() called directly.
    EXPECT_FALSE(selection.flags(selection.index(missingRow)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(selection.setData(selection.index(missingRow), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(ClientMatchDelegate::rowOpacity(selection.matches().at(missingRow)), 1.0);

    // One more character includes everything again.
    QTest::keyClicks(sheet.editor(), QStringLiteral(" "));
    // Even a space that adds no number counts as a change of the message, and the choice made for
    // "533" is dropped with it.
    for (const ClientMatch &match : selection.matches())
        EXPECT_TRUE(match.include) << match.token.toStdString();
    EXPECT_EQ(sheet.applyButton()->text(), QStringLiteral("Aplicar a 5 imágenes"));

    // A range of 301 numbers gives 301 rows; "Borrar" brings back the empty state.
    sheet.editor()->setPlainText(QStringLiteral("100-400"));
    // Both ends belong to the range: 400 - 100 + 1 = 301. The fixture's numbers begin at 412, so
    // every one of them is missing.
    EXPECT_EQ(selection.rowCount(), 301);
    EXPECT_EQ(sheet.missingTile().value->text(), "301");
    EXPECT_TRUE(sheet.clearButton()->isEnabled());
    QTest::mouseClick(sheet.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet.editor()->toPlainText().isEmpty());
    EXPECT_FALSE(sheet.showsList());
    EXPECT_EQ(selection.rowCount(), 0);
    EXPECT_FALSE(sheet.clearButton()->isEnabled());
}

TEST_F(ClientSheetTest, CounterValuesAreSemiboldDigitsOfOneWidth)
{
    ClientSelectionSheet sheet(m_state, m_dialog);
    // One number found once, one with two photos and one missing, so none of the four tiles is
    // left at zero.
    QTest::keyClicks(sheet.editor(), QStringLiteral("0412, 533, 9999"));
    for (const ClientSelectionSheet::Tile *tile :
        { &sheet.numbersTile(), &sheet.foundTile(), &sheet.severalTile(), &sheet.missingTile() }) {
        const QFont font = tile->value->font();
        EXPECT_EQ(font.pointSizeF(), 19);
        EXPECT_EQ(font.weight(), QFont::DemiBold);
        // QFontInfo gives the family really used after font matching. Both sides are resolved this
        // way, because the requested names may differ where the resulting font is the same.
        EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QApplication::font()).family())
            << tile->value->text().toStdString();
        EXPECT_TRUE(EqualDigits::holds(font));
    }
}

TEST_F(ClientSheetTest, SymbolsStandAtTheirPointSizes)
{
    ClientSelectionSheet sheet(m_state, m_dialog);
    // The labels are looked up by object name, so renaming them in the sheet breaks this test.
    struct Case
    {
        const char *name;
        double points;
    };
    const Case cases[] = {
        { "clientHeaderSymbol", 22 },
        { "clientEmptySymbol", 32 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto *symbol = sheet.findChild<QLabel *>(QString::fromLatin1(c.name));
        ASSERT_NE(symbol, nullptr);
        // The size is taken after dividing by the device pixel ratio, so a pixmap drawn at double
        // resolution still compares equal.
        const QSizeF size = symbol->pixmap().deviceIndependentSize();
        EXPECT_EQ(size.width(), SymbolDrawing::pixels(c.points));
        EXPECT_EQ(size.height(), SymbolDrawing::pixels(c.points));
    }
}

TEST_F(ClientSheetTest, RowsShowFourChipsAtMostAndOnlyCachedThumbnails)
{
    // A match filled by hand, since no message over the fixture gives more than two photos for one
    // number. Six photos less the four chips leave "+2"; with exactly four the text is empty.
    ClientMatch match;
    for (int i = 0; i < 6; ++i)
        match.photos.append(m_photos.at(i));
    EXPECT_EQ(ClientMatchDelegate::moreText(match), "+2");
    match.photos.resize(4);
    EXPECT_EQ(ClientMatchDelegate::moreText(match), "");

    const Photo &photo = *m_photos.first();
    EXPECT_TRUE(ClientMatchDelegate::chipImage(photo).isNull());
    // Asked after chipImage() has come back empty, this shows that the request itself put nothing
    // in the cache: painting a row must not decode files.
    EXPECT_FALSE(ImagePipeline::shared().thumbCache().contains(ImagePipeline::thumbKey(photo)));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ImagePipeline::shared().thumbCache().insert(
        ImagePipeline::thumbKey(photo), std::make_shared<ImageBox>(image, 40), 4800);
    EXPECT_EQ(ClientMatchDelegate::chipImage(photo).size(), QSize(40, 30));
    ImagePipeline::shared().thumbCache().remove(ImagePipeline::thumbKey(photo));
}

TEST(ClientMatchRows, NamesGiveWayAndKeepTheirOwnWidthsWhenTheyFit)
{
    struct Case
    {
        QList<int> widths;
        int room;
        QList<int> fitted;
    };
    // Names that fit keep their widths, also when they fill the room exactly. Otherwise the short
    // ones keep theirs and the long ones share the rest: with 40, 120, 120 in 200, 40 is below an
    // equal third, and the remaining 160 gives 80 each. The result keeps the order of the input,
    // and a negative room counts as none.
    const Case cases[] = {
        { { 100, 120 }, 300, { 100, 120 } },
        { { 100, 120 }, 220, { 100, 120 } },
        { { 100, 120 }, 160, { 80, 80 } },
        { { 40, 120, 120 }, 200, { 40, 80, 80 } },
        { { 120, 40, 120 }, 200, { 80, 40, 80 } },
        { { 100, 100 }, -20, { 0, 0 } },
        { {}, 50, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(ClientMatchDelegate::fittedWidths(c.widths, c.room), c.fitted);
    }
}

// Paints the same row at shrinking widths and finds the badge by its colour, so what is tested is
// the drawn result and not the delegate's calculations.
TEST_F(ClientSheetTest, ANarrowRowKeepsTheBadgeWhole)
{
    ClientSelectionSheet sheet(m_state, m_dialog);
    sheet.editor()->setPlainText(QStringLiteral("533"));
    auto *list = sheet.findChild<QListView *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 1);
    ASSERT_EQ(names(sheet.selection().matches().first().photos),
        (QStringList { "IMG_0533.jpg", "DSC_0533.jpg" }));

    // The first and last columns of the orange badge, in a row of each width drawn on black.
    const auto badgeSpan = [&](int width) {
        QImage image(width, ClientMatchDelegate::rowHeight, QImage::Format_ARGB32);
        image.fill(Qt::black);
        // The delegate is called without the view, so the option has to carry what the view would
        // normally fill in: rectangle, font, palette and widget.
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.font = list->font();
        option.palette = list->palette();
        option.widget = list;
        {
            // The inner block ends the painter before the image is read; pixels may be read only
            // once painting has finished.
            QPainter painter(&image);
            list->itemDelegate()->paint(&painter, option, list->model()->index(0, 0));
        }
        // A span of -1, -1 means that no column had an orange pixel.
        std::pair<int, int> span { -1, -1 };
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Orange has red over green over blue, each by more than 8. Something like 200,
                // 120, 40 passes; white and grey text has equal channels and fails, as do pure
                // red, whose green doesn't exceed its blue, and the black ground.
                if (c.red() > 30 && c.red() > c.green() + 8 && c.green() > c.blue() + 8) {
                    if (span.first < 0)
                        span.first = x;
                    span.second = x;
                }
            }
        }
        return span;
    };
    // At 900 pixels the whole line has room, which gives the badge's natural place and width as
    // the measure for the narrower rows.
    const auto [wideStart, wideEnd] = badgeSpan(900);
    ASSERT_GT(wideStart, 0);
    EXPECT_LT(wideEnd, 900 - 12);
    // Narrowing the row, the names give way first and the badge keeps its width though the row is
    // narrower than the whole line; then the badge is shortened; it never passes the end padding.
    const int whole = wideEnd - wideStart;
    bool namesGaveWay = false;
    bool badgeShortened = false;
    int last = whole;
    for (int width = 890; width >= 360; width -= 10) {
        SCOPED_TRACE(width);
        const auto [start, end] = badgeSpan(width);
        // Once the row is too narrow for any orange to be drawn there is nothing left to measure.
        // Both flags must have been set by then, or the checks after the loop fail.
        if (start < 0)
            break;
        EXPECT_LT(end, width - 12);
        // Compared with the previous, wider row: the badge may stay as it is or shrink, but must
        // not grow back as the row narrows.
        EXPECT_LE(end - start, last);
        last = end - start;
        // In the wide row the line needs wideEnd plus the 12 of padding. If wideEnd were 500, a
        // whole badge in a row under 512 could fit only because the names had given up space.
        namesGaveWay = namesGaveWay || (end - start == whole && width < wideEnd + 12);
        badgeShortened = badgeShortened || end - start < whole;
    }
    EXPECT_TRUE(namesGaveWay);
    EXPECT_TRUE(badgeShortened);
}

TEST_F(ClientSheetTest, CopyLeavesTheMissingTokensAndSaysHowMany)
{
    ClientSelectionSheet sheet(m_state, m_dialog);
    m_dialog.show();
    struct Case
    {
        QString message;
        QString copied;
        QString toast;
    };
    // In the first message 0412, 0415 and IMG_0533 have photos, so two tokens remain. They are
    // copied as they were written, prefix and leading zero included, and joined by a comma and a
    // space.
    const Case cases[] = {
        { "0412 0415 0999 DSC_9533 IMG_0533", "0999, DSC_9533",
            QStringLiteral("Copiado: 2 números que no están") },
        { "0412 7", "7", QStringLiteral("Copiado: 1 números que no están") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        sheet.editor()->setPlainText(c.message);
        // A known text goes in first, so a click that copied nothing couldn't pass on what the
        // previous case had left on the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
        QTest::mouseClick(sheet.copyButton(), Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
        // An assertion rather than an expectation, because the next lines dereference the toast.
        ASSERT_TRUE(m_state.toast());
        EXPECT_EQ(m_state.toast()->message, c.toast);
        EXPECT_TRUE(m_state.toast()->reveal.isEmpty());
    }

    // "Pegar" replaces the whole message; the same text again changes nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("DSC_0600\n601"));
    QTest::mouseClick(sheet.pasteButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.editor()->toPlainText(), QStringLiteral("DSC_0600\n601"));
    EXPECT_EQ(sheet.selection().matches().size(), 2);
    // If pasting the same text built the matches anew, this id would change; an equal id shows
    // that the list was left alone.
    const QUuid first = sheet.selection().matches().first().id;
    QTest::mouseClick(sheet.pasteButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.selection().matches().first().id, first);
}

TEST_F(ClientSheetTest, ApplyIsEnabledOnlyWhenItWouldDoSomething)
{
    // Enabled when some photo is chosen and the colour is not 0 or "Seleccionarlas" is on: a
    // stored colour that names no label counts as a colour, and a long operation running
    // changes nothing.
    struct Case
    {
        int color;
        bool select;
        QString message;
        bool running;
        bool enabled;
    };
    const Case cases[] = {
        { 3, true, "0412", false, true },
        { 3, false, "0412", false, true },
        { 0, true, "0412", false, true },
        { 0, false, "0412", false, false },
        { 3, true, "9999", false, false }, // nothing chosen
        { 3, true, "", false, false },
        { 3, true, "0412", true, true }, // a long operation runs
        { 3, false, "0412", true, true },
        { 0, false, "0412", true, false },
        { 3, true, "9999", true, false },
        { 12, false, "0412", false, true }, // stored colours that name no label
        { 42, false, "0412", false, true },
        { -1, false, "0412", false, true },
        { 12, false, "9999", false, false },
        { 12, true, "0412", true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                         .arg(c.color)
                         .arg(c.select)
                         .arg(c.message)
                         .arg(c.running)
                         .toStdString());
        // The choices are stored before the sheet is built, since a new sheet starts from them;
        // this is also why each case makes its own sheet.
        m_preferences.setValue(QStringLiteral("client.color"), c.color);
        m_preferences.setValue(QStringLiteral("client.select"), c.select);
        m_state.setProgress(c.running ? std::optional<OpProgress>(OpProgress()) : std::nullopt);
        ClientSelectionSheet sheet(m_state, m_dialog);
        sheet.editor()->setPlainText(c.message);
        EXPECT_EQ(sheet.applyButton()->isEnabled(), c.enabled);
        EXPECT_EQ(sheet.selection().canApply(), c.enabled);
        EXPECT_EQ(sheet.selection().colorRaw(), c.color);
        // The menu has entries for 0 to 8 only. For a stored 42 it shows entry 0, while colorRaw()
        // stays 42, so the filter box and the apply button still treat it as a colour.
        const bool label = c.color >= 0 && c.color <= 8;
        EXPECT_EQ(sheet.colorMenu()->currentData().toInt(), label ? c.color : 0);
        EXPECT_EQ(sheet.filterBox()->isEnabled(), c.color != 0);
    }
    // The button stays as it is while an operation starts and ends.
    m_state.setProgress(std::nullopt);
    m_preferences.setValue(QStringLiteral("client.color"), 3);
    ClientSelectionSheet sheet(m_state, m_dialog);
    sheet.editor()->setPlainText(QStringLiteral("0412"));
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    // Here the operation starts and ends while the sheet is open; in the cases above it was
    // already running when the sheet was built.
    m_state.setProgress(OpProgress());
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    m_state.setProgress(std::nullopt);
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
}

TEST_F(ClientSheetTest, OnlyAnEnabledApplyButtonIsFilledWithTheAccent)
{
    // The pixels of the drawn button in the accent's hue and strongly coloured: its fill, in
    // whatever shading the style gives it (a grey disabled button has none).
    const auto accentPixels = [](QWidget &button) {
        const QImage image = button.grab().toImage();
        const int hue = Palette::accent().hsvHue();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The saturation limit comes first in importance: greys have no meaningful hue, so
                // without it a disabled button or the text could count by accident.
                if (c.hsvSaturation() > 80 && std::abs(c.hsvHue() - hue) < 20)
                    ++count;
            }
        }
        return std::pair { count, image.width() * image.height() };
    };
    struct Case
    {
        QString message;
        bool enabled;
    };
    const Case cases[] = { { "0412", true }, { "", false }, { "9999", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        ClientSelectionSheet sheet(m_state, m_dialog);
        sheet.editor()->setPlainText(c.message);
        ASSERT_EQ(sheet.applyButton()->isEnabled(), c.enabled);
        const auto [filled, all] = accentPixels(*sheet.applyButton());
        // The text and the rounded edges aren't fill, so a third of the area is enough, and a few
        // tinted edge pixels are allowed when disabled. For 200 by 30 pixels that means over 2000
        // against under 300.
        if (c.enabled)
            EXPECT_GT(filled, all / 3);
        else
            EXPECT_LT(filled, all / 20);
    }
}

// Runs the same message under four sets of stored choices and compares marks, visible photos and
// selection after each. DSC_0602 carries the colour beforehand and DSC_0415 is selected
// beforehand, so what applying leaves alone can be seen too.
TEST_F(ClientSheetTest, ApplyingMarksFiltersSelectsAndCloses)
{
    struct Case
    {
        int color;
        bool select;
        bool filter;
        QStringList marked;
        QStringList visible;
        QStringList selected;
    };
    const QStringList all = names(m_photos);
    const QStringList chosen { "DSC_0412.jpg", "DSC_0600.jpg" };
    const Case cases[] = {
        // DSC_0602 had the colour before: it stays visible and unselected.
        { 3, true, true, { "DSC_0412.jpg", "DSC_0600.jpg", "DSC_0602.jpg" },
            { "DSC_0412.jpg", "DSC_0600.jpg", "DSC_0602.jpg" }, chosen },
        { 3, false, false, { "DSC_0412.jpg", "DSC_0600.jpg", "DSC_0602.jpg" }, all,
            { "DSC_0415.jpg" } },
        // No colour: a stored "Mostrar solo estas" is ignored and only the selection changes.
        { 0, true, true, { "DSC_0602.jpg" }, all, chosen },
        { 42, true, true, { "DSC_0602.jpg" }, all, chosen },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3").arg(c.color).arg(c.select).arg(c.filter).toStdString());
        // The photos are shared by all the cases, so the marks left by the previous one are put
        // back first.
        for (const std::shared_ptr<Photo> &photo : m_photos) {
            photo->setColorClass(
                photo->name() == "DSC_0602.jpg" ? ColorClass::c3 : ColorClass::none);
        }
        PhotoFilter rated;
        m_state.applyFilter(rated);
        // A selection outside the message: it survives only where the choice to select is off, as
        // in the second case.
        m_state.setSelection(ids({ "DSC_0415.jpg" }));
        m_preferences.setValue(QStringLiteral("client.color"), c.color);
        m_preferences.setValue(QStringLiteral("client.select"), c.select);
        m_preferences.setValue(QStringLiteral("client.filter"), c.filter);
        QDialog dialog;
        // The sheet is declared after the dialog it refers to and is therefore destroyed before
        // it.
        ClientSelectionSheet sheet(m_state, dialog);
        // The words between the numbers bring no matches, and the missing 9999 doesn't keep the
        // other two from being applied.
        sheet.editor()->setPlainText(QStringLiteral("0412 y la 600, 9999"));
        bool accepted = false;
        QObject::connect(&dialog, &QDialog::accepted, [&accepted] { accepted = true; });
        QTest::mouseClick(sheet.applyButton(), Qt::LeftButton);
        EXPECT_TRUE(accepted);
        // Collected in the order of the photo list, which is the order the expected names are
        // written in.
        QStringList marked;
        for (const std::shared_ptr<Photo> &photo : m_photos) {
            if (photo->colorClass() == ColorClass::c3)
                marked.append(photo->name());
        }
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(names(m_state.visible()), c.visible);
        EXPECT_EQ(m_state.selection(), ids(c.selected));
        if (c.filter && c.color == 3) {
            EXPECT_EQ(m_state.filter().colors, QSet<ColorClass> { ColorClass::c3 });
            EXPECT_EQ(m_state.filter().minRating, 0);
        }
        ASSERT_TRUE(m_state.toast());
        // The number is that of the chosen photos: 2 here, even where three photos end up with the
        // colour.
        EXPECT_EQ(m_state.toast()->message, QStringLiteral("Selección del cliente: 2 imágenes"));
    }
}

TEST_F(ClientSheetTest, ApplyingDuringALongOperationMarksNothingButFiltersSelectsAndTells)
{
    PhotoFilter rated;
    // A rating filter is in force beforehand, so its return to 0 below shows that applying
    // replaces the whole filter instead of adding the colour to it.
    rated.minRating = 2;
    m_state.applyFilter(rated);
    m_preferences.setValue(QStringLiteral("client.color"), 3);
    m_preferences.setValue(QStringLiteral("client.select"), true);
    m_preferences.setValue(QStringLiteral("client.filter"), true);
    // The model is driven directly, without a sheet, so apply() itself is what gets tested and its
    // return value can be read.
    ClientSelection selection(m_state);
    selection.setText(QStringLiteral("0412"));
    m_state.setProgress(OpProgress());
    EXPECT_TRUE(selection.apply());
    // The operation refuses the marks; the filter by the colour, the selection and the toast
    // follow all the same.
    EXPECT_EQ(named("DSC_0412.jpg")->colorClass(), ColorClass::none);
    EXPECT_EQ(m_state.filter().minRating, 0);
    EXPECT_EQ(m_state.filter().colors, QSet<ColorClass> { ColorClass::c3 });
    EXPECT_EQ(m_state.selection(), ids({ "DSC_0412.jpg" }));
    ASSERT_TRUE(m_state.toast());
    EXPECT_EQ(m_state.toast()->message, QStringLiteral("Selección del cliente: 1 imagen"));
    m_state.setProgress(std::nullopt);
}

TEST_F(ClientSheetTest, CancelChangesNothingButTheStoredChoicesStay)
{
    m_state.setSelection(ids({ "DSC_0415.jpg" }));
    {
        QDialog dialog;
        ClientSelectionSheet sheet(m_state, dialog);
        sheet.editor()->setPlainText(QStringLiteral("0412"));
        // "Sin color" and eight labels. The position in the menu equals the raw colour number,
        // which the key presses below depend on.
        ASSERT_EQ(sheet.colorMenu()->count(), 9);
        EXPECT_EQ(sheet.colorMenu()->itemText(0), QStringLiteral("Sin color"));
        for (int raw = 1; raw <= 8; ++raw)
            EXPECT_EQ(sheet.colorMenu()->itemText(raw), Appearance::shared().labelName(raw));
        // From the third label two down.
        QTest::keyClick(sheet.colorMenu(), Qt::Key_Down);
        QTest::keyClick(sheet.colorMenu(), Qt::Key_Down);
        sheet.selectBox()->setChecked(false);
        sheet.filterBox()->setChecked(true);
        EXPECT_TRUE(sheet.applyButton()->isDefault());
        int rejected = 0;
        QObject::connect(&dialog, &QDialog::rejected, [&rejected] { ++rejected; });
        QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(rejected, 1);
        dialog.show();
        // Escape goes through the dialog and not the button, so the second way of cancelling is
        // counted separately: 1 after the click, 2 after the key.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(rejected, 2);
    }
    EXPECT_EQ(named("DSC_0412.jpg")->colorClass(), ColorClass::none);
    EXPECT_EQ(m_state.selection(), ids({ "DSC_0415.jpg" }));
    EXPECT_FALSE(m_state.toast());
    // Two steps down from 3 give 5. The choices are stored as they change, not on applying, so
    // cancelling keeps them while marks and selection stay untouched.
    EXPECT_EQ(m_preferences.integer(QStringLiteral("client.color")), 5);
    EXPECT_EQ(m_preferences.boolValue(QStringLiteral("client.select")), false);
    EXPECT_EQ(m_preferences.boolValue(QStringLiteral("client.filter")), true);

    QDialog dialog;
    // A second sheet over the same preferences starts with the choices made in the cancelled one.
    ClientSelectionSheet again(m_state, dialog);
    EXPECT_EQ(again.colorMenu()->currentData().toInt(), 5);
    EXPECT_FALSE(again.selectBox()->isChecked());
    EXPECT_TRUE(again.filterBox()->isChecked());
}

// Covers the way to disk, which the tests in memory don't: the probe applies a message to real
// files, and the marks are read back from both places where they are kept.
TEST_F(ClientSheetTest, ProbeAppliesTheColourToTheFilesMarks)
{
    const QString folder = m_dir.mkdir(QStringLiteral("entrega"));
    for (const char *name : { "DSC_0412.jpg", "DSC_0533.jpg", "IMG_0533.jpg", "DSC_0700.jpg" })
        ASSERT_TRUE(FixtureMaker::writeJpeg(folder + '/' + name, {}));
    const ToolResult result = runProbe({ "client", folder, "--message", "0412, 533 y 0999",
        "--color", "3", "--select", "1", "--filter", "1", "--apply" });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject record = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(record.value("tokens").toArray(), (QJsonArray { "0412", "533", "0999" }));
    // 0412 is found once, 533 has two photos and 0999 has none, which gives one in each of the
    // three tiles and three numbers in all.
    EXPECT_EQ(record.value("tiles").toObject(),
        (QJsonObject {
            { "Números", 3 }, { "Encontradas", 1 }, { "Con varias", 1 }, { "No están", 1 } }));
    EXPECT_EQ(record.value("missing").toArray(), QJsonArray { "0999" });
    const QJsonArray chosen { "DSC_0412.jpg", "DSC_0533.jpg", "IMG_0533.jpg" };
    EXPECT_EQ(record.value("chosen").toArray(), chosen);
    EXPECT_EQ(record.value("applyTitle").toString(), QStringLiteral("Aplicar a 3 imágenes"));
    EXPECT_TRUE(record.value("applyEnabled").toBool());
    EXPECT_EQ(
        record.value("toast").toString(), QStringLiteral("Selección del cliente: 3 imágenes"));
    EXPECT_EQ(record.value("selection").toArray(), chosen);
    // Only the photos just marked have the colour, so filtering by it leaves exactly the chosen
    // ones visible; DSC_0700 drops out.
    EXPECT_EQ(record.value("visible").toArray(), chosen);

    const QByteArray file = m_dir.read(QStringLiteral("entrega/.kavlo.json"));
    const QJsonObject marks = QJsonDocument::fromJson(file).object().value("marks").toObject();
    for (const QJsonValue &name : chosen) {
        SCOPED_TRACE(name.toString().toStdString());
        // The folder's marks file keys a photo by its base name in lower case.
        const QString key = name.toString().chopped(4).toLower();
        EXPECT_EQ(marks.value(key).toObject().value("c").toInt(), 3);
        // With --only-values the tool prints the bare value without the attribute's name, so its
        // output can be parsed as JSON directly.
        const ToolResult attribute = runTool("getfattr",
            { "--only-values", "-n", "user.com.morvek.kavlo.marks",
                folder + '/' + name.toString() });
        EXPECT_EQ(QJsonDocument::fromJson(attribute.out).object().value("c").toInt(), 3)
            << attribute.out.toStdString();
    }
    // Holds both when the file has no entry for this photo and when it has one without a colour,
    // since an absent key reads as an empty object.
    EXPECT_FALSE(marks.value("dsc_0700").toObject().contains("c"));
}

TEST_F(ClientSheetTest, ProbeLeavesItsStoredChoicesOnDiskWhenItEnds)
{
    const QString folder = m_dir.mkdir(QStringLiteral("choices"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(folder + QStringLiteral("/DSC_0412.jpg"), {}));
    struct Case
    {
        QStringList choices;
        bool apply;
        int color;
        bool select;
        bool filter;
        bool enabled;
    };
    // The first three runs never apply, yet must store their choices. The 12 has to come back as
    // 12 and keep the button enabled though it names no label; colour 0 without selecting is the
    // one set that disables it. The applying run comes last, so the mark it leaves on the shared
    // photo meets no other run.
    const Case cases[] = {
        { { "--color", "5", "--select", "0", "--filter", "1" }, false, 5, false, true, true },
        { { "--color", "0", "--select", "0", "--filter", "0" }, false, 0, false, false, false },
        { { "--color", "12", "--select", "0", "--filter", "0" }, false, 12, false, false, true },
        { { "--color", "2", "--select", "1", "--filter", "1" }, true, 2, true, true, true },
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choices.join(QLatin1Char(' ')).toStdString());
        // A fresh settings folder for each run: what is read is what this run wrote.
        const QString config = m_dir.mkdir(QStringLiteral("config%1").arg(++run));
        QStringList arguments { "client", folder, "--message", "0412" };
        arguments += c.choices;
        if (c.apply)
            arguments.append(QStringLiteral("--apply"));
        // The variable moves the probe's settings into this run's folder, where the file is looked
        // for below, and keeps the user's own settings out of the test.
        const ToolResult result
            = runProbe(arguments, { QStringLiteral("XDG_CONFIG_HOME=") + config });
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(
            QJsonDocument::fromJson(result.out).object().value("applyEnabled").toBool(), c.enabled);
        // Read the moment the probe has ended, as another program would.
        Preferences stored(config + QStringLiteral("/kavlo/preferences.json"));
        EXPECT_EQ(stored.integer(QStringLiteral("client.color")), c.color);
        EXPECT_EQ(stored.boolValue(QStringLiteral("client.select")), c.select);
        EXPECT_EQ(stored.boolValue(QStringLiteral("client.filter")), c.filter);
    }
}

TEST(ClientSession, CopyingTheMissingNumbersLeavesThemOnTheClipboard)
{
    // The session needs programs that may not be installed; without them the test is skipped and
    // not counted as failed.
    if (!AppSession::toolsPresent() || !hasTool(QStringLiteral("xclip")))
        GTEST_SKIP() << "xvfb-run, xdotool, jq or xclip is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    for (const char *name : { "DSC_0412.jpg", "DSC_0600.jpg" })
        ASSERT_TRUE(FixtureMaker::writeJpeg(dir + '/' + name, {}));
    const ToolResult session = app.run(QStringLiteral("../tools/client-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    // Whatever fails below comes with the script's output and the last 4000 characters of its
    // errors, the only record of what happened in the session.
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    // A missing or non-numeric value converts to 0, so this also fails when the script never found
    // the window.
    EXPECT_GT(seen.value(QStringLiteral("sheet")).toULongLong(), 0u); // its window id
    // The folder holds only 0412 and 0600, so these three tokens have no photo and are expected as
    // they were written in the message.
    EXPECT_EQ(seen.value(QStringLiteral("copied")), QStringLiteral("601, 0415, DSC_9533"));
    EXPECT_EQ(seen.value(QStringLiteral("sheet_closed")), QStringLiteral("yes"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}

// Photos the grid never drew (further down, in a subfolder of a tree, RAW files) still show their
// thumbnails in their rows: the window asks for the ones the cache lacks.
TEST(ClientSheetThumbs, EveryFoundPhotoGetsItsThumbnail)
{
    struct Case
    {
        const char *fixture; // nullptr: a JPEG made here
        const char *name;
    };
    const Case cases[] = {
        { nullptr, "DSC_0412.jpg" },
        { "raw-with-preview/preview1600.cr2", "DSC_0415.CR2" },
        { "raw-with-preview/preview1600.dng", "DSC_0433.dng" },
        { "raw-with-preview/jpgfromraw1600.rw2", "DSC_0533.RW2" },
        { nullptr, "sub/DSC_0601.jpg" },
        { "raw-with-preview/preview1600.cr2", "sub/DSC_0602.CR2" },
    };
    TempDir dir;
    Preferences preferences { dir.filePath(QStringLiteral("prefs.json")) };
    AppState state { preferences };
    const QString folder = dir.mkdir(QStringLiteral("Boda"));
    // The subfolder has to exist before the loop, as copying a file doesn't create its directory.
    dir.mkdir(QStringLiteral("Boda/sub"));
    for (const Case &c : cases) {
        const QString path = folder + '/' + QString::fromUtf8(c.name);
        if (c.fixture)
            ASSERT_TRUE(QFile::copy(fixturePath(QString::fromUtf8(c.fixture)), path)) << c.name;
        else
            ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
    }
    // The spy is set up before the folder is opened, so a signal sent during the call is caught as
    // well; waiting starts only if none has come yet.
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    state.goToFolder(folder, true, false);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(30000));
    // All six, the two in the subfolder included, must be loaded, or some numbers in the message
    // would find nothing.
    ASSERT_EQ(state.photos().size(), qsizetype(std::size(cases)));

    QDialog dialog;
    ClientSelectionSheet sheet(state, dialog);
    dialog.show();
    sheet.editor()->setPlainText(QStringLiteral("412, 415, 433, 533, 601 y 602"));
    ASSERT_EQ(sheet.selection().matches().size(), 6);
    for (const ClientMatch &match : sheet.selection().matches()) {
        SCOPED_TRACE(match.token.toStdString());
        ASSERT_EQ(match.photos.size(), 1);
        const Photo &photo = *match.photos.first();
        SCOPED_TRACE(photo.name().toStdString());
        // chipImage() only looks in the cache, so an image can appear only because it was asked
        // for elsewhere. The wait keeps the event loop running meanwhile and gives up after 30
        // seconds for each photo.
        EXPECT_TRUE(QTest::qWaitFor(
            [&photo] { return !ClientMatchDelegate::chipImage(photo).isNull(); }, 30000));
    }
}

} // namespace
