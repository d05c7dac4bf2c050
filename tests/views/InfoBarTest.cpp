// The strip under the large preview: which items a photo brings, their texts and colours, and
// how the bar follows the photo's marks.

#include "ViewsTestSupport.h"

#include "model/Appearance.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/preview/InfoBar.h"

#include "support/TextFit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>

#include <functional>

namespace {

using Item = InfoBar::Item;

// Two ways to get a bar: bar() keeps one parentless bar per test for checks of items and text, and
// barUnder() builds one inside a shown preview for checks that depend on width.
class InfoBarTest : public ViewsTest
{
protected:
    // Made on first call and then reused, so successive setPhoto() calls in a test act on the same
    // bar and must replace what the last photo left there.
    InfoBar &bar()
    {
        if (!m_bar)
            m_bar = std::make_unique<InfoBar>(*m_prefs);
        return *m_bar;
    }
    void TearDown() override
    {
        // The bar was built from *m_prefs, which belongs to the base fixture. Without this reset
        // it would live on until the fixture's destructor, after the base TearDown() has run.
        m_bar.reset();
        ViewsTest::TearDown();
    }
    // A bar under `preview`, 1400 wide and shown, over the fourth of a burst of five, its best,
    // labelled 3, four stars, a taste of 82, at 1234 of 12000.
    InfoBar *barUnder(QWidget &preview, const QString &name)
    {
        auto p = photo(name, ColorClass::c3, 4);
        p->setBurstIndex(3);
        p->setBurstCount(5);
        p->setBurstBest(true);
        p->setTasteScore(82);
        // The preview is the Qt parent and deletes the bar with itself, so callers use the
        // returned pointer only while their preview lives and never delete it.
        auto *bar = new InfoBar(*m_prefs, &preview);
        bar->setPhoto(p, 1233, 12000, false);
        preview.resize(1400, 100);
        preview.show();
        return bar;
    }
    std::unique_ptr<InfoBar> m_bar;
};

} // namespace

TEST_F(InfoBarTest, ItemsTextsAndColours)
{
    // One row: `mark` alters a new photo, `items` is the whole expected list in order, and `item`
    // is the one whose text and colour are compared.
    struct Case
    {
        const char *name;
        std::function<void(Photo &)> mark;
        QList<Item> items;
        Item item;
        QString text;
        QColor colour;
    };
    const QColor secondary = secondaryTextColor();
    // The taste rows sit on either side of the colour change: 70 takes the accent colour, 69 the
    // secondary one.
    const Case cases[] = {
        { "plain photo", [](Photo &) {}, { Item::name, Item::kinds, Item::position }, Item::name,
            QStringLiteral("IMG_0001.JPG"), QColor() },
        { "three stars", [](Photo &p) { p.setRating(3); },
            { Item::name, Item::kinds, Item::stars, Item::position }, Item::stars,
            QStringLiteral("★★★"), QColor(255, 214, 10) },
        { "label", [](Photo &p) { p.setColorClass(ColorClass::c2); },
            { Item::label, Item::name, Item::kinds, Item::position }, Item::label,
            QStringLiteral("2 · ") + Appearance::shared().labelName(2),
            Appearance::shared().labelColor(2) },
        { "burst frame",
            [](Photo &p) {
                // The burst index is printed as stored, so 3 of 5 reads "3/5", unlike the
                // position, where index 0 reads as 1.
                p.setBurstIndex(3);
                p.setBurstCount(5);
            },
            { Item::name, Item::kinds, Item::burst, Item::position }, Item::burst,
            QStringLiteral("Ráfaga 3/5"), secondary },
        { "best of its burst",
            [](Photo &p) {
                p.setBurstIndex(3);
                p.setBurstCount(5);
                // The best frame keeps the same item but gains words and changes from the
                // secondary colour to the accent one.
                p.setBurstBest(true);
            },
            { Item::name, Item::kinds, Item::burst, Item::position }, Item::burst,
            QStringLiteral("Ráfaga 3/5 · la más nítida"), accentColor() },
        { "taste 70", [](Photo &p) { p.setTasteScore(70); },
            { Item::name, Item::kinds, Item::taste, Item::position }, Item::taste,
            QStringLiteral("Gusto 70"), accentColor() },
        { "taste 69", [](Photo &p) { p.setTasteScore(69); },
            { Item::name, Item::kinds, Item::taste, Item::position }, Item::taste,
            QStringLiteral("Gusto 69"), secondary },
        { "kinds of a pair", [](Photo &) {}, { Item::name, Item::kinds, Item::position },
            Item::kinds, QStringLiteral("JPG"), secondary },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new photo for each row keeps one row's marks out of the next; the bar itself is
        // shared.
        auto p = photo(QStringLiteral("IMG_0001.JPG"));
        c.mark(*p);
        bar().setPhoto(p, 0, 340, false);
        // The whole list is compared, so an item left over from the previous row or one out of
        // order fails too.
        EXPECT_EQ(bar().shownItems(), c.items);
        EXPECT_EQ(bar().text(c.item), c.text);
        // A default QColor is invalid and means the row doesn't check the colour.
        if (c.colour.isValid()) {
            // Comparing rgba() ignores how each colour is stored; QColor's own equality also
            // compares the colour model.
            EXPECT_EQ(bar().color(c.item).rgba(), c.colour.rgba());
        }
    }
}

TEST_F(InfoBarTest, PositionAndReadout)
{
    auto p = photo(QStringLiteral("a.jpg"));
    bar().setPhoto(p, 0, 340, false);
    EXPECT_EQ(bar().text(Item::position), QStringLiteral("1 / 340"));
    bar().setPhoto(p, 339, 340, false);
    EXPECT_EQ(bar().text(Item::position), QStringLiteral("340 / 340"));
    // No grouping, whatever the size.
    bar().setPhoto(p, 1233, 12000, false);
    EXPECT_EQ(bar().text(Item::position), QStringLiteral("1234 / 12000"));

    // The readout stands immediately left of the position.
    bar().setPhoto(p, 0, 3, true);
    // The last argument of setPhoto() brings in the readout; the calls above pass false and show
    // none.
    EXPECT_EQ(
        bar().shownItems(), (QList<Item> { Item::name, Item::kinds, Item::perf, Item::position }));
    auto *row = static_cast<QHBoxLayout *>(bar().layout());
    int positionIndex = -1;
    int perfIndex = -1;
    for (int i = 0; i < row->count(); ++i) {
        // widget() is null for spacers and nested layouts, hence the null checks below.
        QWidget *widget = row->itemAt(i)->widget();
        // The readout is found by its class name, so its type needn't be known here; the position
        // is found by its exact text.
        if (widget && widget->inherits("PerfHUD"))
            perfIndex = i;
        else if (widget && qobject_cast<QLabel *>(widget)
            && static_cast<QLabel *>(widget)->text() == QStringLiteral("1 / 3"))
            positionIndex = i;
    }
    ASSERT_GE(perfIndex, 0);
    // Indexes count layout entries, so even a spacer between the two would fail this.
    EXPECT_EQ(positionIndex, perfIndex + 1);
    // The position's digits are of one width, in the bar's 12-point size.
    const QFont positionFont = static_cast<QLabel *>(row->itemAt(positionIndex)->widget())->font();
    // QFontInfo reports the family really in use after font matching, not just the one asked for.
    EXPECT_EQ(QFontInfo(positionFont).family(), QFontInfo(QApplication::font()).family());
    EXPECT_TRUE(EqualDigits::holds(positionFont));
    // pointSizeF() gives -1 for a font sized in pixels, so this also requires a size set in
    // points.
    EXPECT_EQ(positionFont.pointSizeF(), 12);
}

TEST_F(InfoBarTest, ANarrowBarShortensItsWordsAndKeepsThePositionWhole)
{
    // The bar stands under the preview, which gives it the preview's width. Where even the
    // shortened words leave no room, the items that tell least make way, the taste first; a
    // wider bar takes them back.
    QWidget preview;
    InfoBar *bar = barUnder(preview, QStringLiteral("Boda_Ceremonia_Iglesia_0001.JPG"));
    // Listed in the bar's own order, which `without` preserves as it removes items, so the lists
    // can be compared directly.
    const QList<Item> all = { Item::label, Item::name, Item::kinds, Item::stars, Item::burst,
        Item::taste, Item::position };
    const auto without = [&](const QList<Item> &gone) {
        QList<Item> items = all;
        for (Item item : gone)
            items.removeAll(item);
        return items;
    };
    // Row order matters, as one bar goes through all the widths. It narrows from 1400 to 300,
    // where name, stars and position remain, then returns to 1400 to prove the dropped items come
    // back.
    const struct
    {
        int width;
        QList<Item> items;
    } cases[] = {
        { 1400, all },
        { 700, all },
        { 520, without({ Item::taste }) },
        { 440, without({ Item::taste, Item::burst }) },
        { 360, without({ Item::taste, Item::burst, Item::label }) },
        { 300, without({ Item::taste, Item::burst, Item::label, Item::kinds }) },
        { 1400, all },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        bar->setGeometry(0, 0, c.width, bar->sizeHint().height());
        // Layout changes may be posted as events; they have to run before sizes and items are
        // read.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->shownItems(), c.items);
        EXPECT_EQ(textFitProblems(*bar), QStringList());
        // Takes the position to be the last label among the children; the assertion on its text
        // stops the test if that no longer holds.
        const QLabel *position = bar->findChildren<QLabel *>().last();
        ASSERT_EQ(position->text(), QStringLiteral("1234 / 12000"));
        // A label narrower than its size hint would cut the digits.
        EXPECT_GE(position->width(), position->sizeHint().width());
    }
}

// A short text takes its own width only: the next item follows 14 after its last letter.
TEST_F(InfoBarTest, AShortTextLeavesOnlyTheBarsSpacingAfterIt)
{
    QWidget preview;
    barUnder(preview, QStringLiteral("IMG_0001.JPG"));
    QCoreApplication::processEvents();
    const QLabel *kinds = nullptr;
    const QLabel *stars = nullptr;
    for (const QLabel *label : preview.findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("JPG"))
            kinds = label;
        if (label->text() == QStringLiteral("★★★★"))
            stars = label;
    }
    ASSERT_TRUE(kinds);
    ASSERT_TRUE(stars);
    // Measured from the end of the text, not the label's right edge, so spare width inside the
    // label would show up as a larger gap.
    const int lastLetter = kinds->x() + kinds->fontMetrics().horizontalAdvance(kinds->text());
    EXPECT_NEAR(stars->x() - lastLetter, 14, 1);
}

TEST_F(InfoBarTest, AShortenedTextShowsNoTip)
{
    QWidget preview;
    InfoBar *bar = barUnder(preview, QStringLiteral("Boda_Ceremonia_Iglesia_Santa_Maria_0001.JPG"));
    bar->setGeometry(0, 0, 360, bar->sizeHint().height());
    QCoreApplication::processEvents();

    int shortened = 0;
    for (ElidedLabel *text : bar->findChildren<ElidedLabel *>()) {
        // Where shown() equals the full text nothing was cut, so only visible, shortened labels
        // are tried.
        if (!text->isVisible() || text->shown() == text->text())
            continue;
        SCOPED_TRACE(text->text().toStdString());
        ++shortened;
        // A tip left from before goes first (it fades out on a timer).
        QToolTip::hideText();
        // Waits up to five seconds while events run; a tip still fading would otherwise be taken
        // for one raised by this label.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        const QPoint centre = text->rect().center();
        // The event is sent straight to the label and handled before sendEvent() returns, so there
        // is no hover delay to wait for.
        QHelpEvent help(QEvent::ToolTip, centre, text->mapToGlobal(centre));
        QCoreApplication::sendEvent(text, &help);
        EXPECT_FALSE(QToolTip::isVisible());
    }
    // Without this the test would pass with nothing checked if 360 were wide enough for all the
    // texts.
    EXPECT_GT(shortened, 0);
}

TEST_F(InfoBarTest, FollowsThePhotosMarks)
{
    auto p = photo(QStringLiteral("a.jpg"));
    bar().setPhoto(p, 0, 1, false);
    EXPECT_FALSE(bar().isShown(Item::stars));
    // From here the photo changes with no new setPhoto() call, so the bar has to pick up the
    // changes from the photo itself.
    p->setRating(5);
    EXPECT_EQ(bar().text(Item::stars), QStringLiteral("★★★★★"));
    p->setRating(0);
    EXPECT_FALSE(bar().isShown(Item::stars));
    p->setColorClass(ColorClass::c7);
    // Only the number and separator are checked, since the rest is the label's name.
    EXPECT_TRUE(bar().text(Item::label).startsWith(QStringLiteral("7 · ")));
    p->setName(QStringLiteral("b.jpg"));
    EXPECT_EQ(bar().text(Item::name), QStringLiteral("b.jpg"));

    // A photo left behind no longer moves the bar.
    auto other = photo(QStringLiteral("c.jpg"));
    bar().setPhoto(other, 1, 2, false);
    // `p` is still alive and `other` has no stars, so stars could appear only if the bar still
    // followed `p`.
    p->setRating(4);
    EXPECT_FALSE(bar().isShown(Item::stars));
}
