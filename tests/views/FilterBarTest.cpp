// The filter bar, the star filter and the focus filter: which PhotoFilter each click hands to
// the state, how the chips look for a filter, and the counts their tooltips give.

#include "ViewsTestSupport.h"

#include "focus/FocusState.h"
#include "model/Appearance.h"
#include "people/PeopleLibrary.h"
#include "support/InkBounds.h"
#include "views/bars/ColorChip.h"
#include "views/bars/FilterBar.h"
#include "views/bars/FocusFilterButton.h"
#include "views/bars/FocusFilterPanel.h"
#include "views/bars/StarFilter.h"
#include "views/common/Accent.h"
#include "views/common/BusySpinner.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

namespace {

using C = ColorClass;

QSet<ColorClass> allEight()
{
    const QList<ColorClass> &colors = ColorClasses::allColors();
    return QSet<ColorClass>(colors.cbegin(), colors.cend());
}

class FilterBarTest : public ViewsTest
{
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        load({ photo("a.jpg", C::c1, 5), photo("b.jpg", C::c1, 2), photo("c.jpg", C::c3, 0),
            photo("d.jpg", C::none, 4), photo("e.jpg", C::none, 1) });
        m_bar = std::make_unique<FilterBar>(*m_state);
    }

    PhotoFilter withColors(const QSet<ColorClass> &colors) const
    {
        PhotoFilter filter;
        filter.colors = colors;
        return filter;
    }

    std::unique_ptr<FilterBar> m_bar;
};

} // namespace

TEST_F(FilterBarTest, EachChipHandsTheExpectedFilterToTheState)
{
    struct Case
    {
        const char *name;
        PhotoFilter before;
        std::function<QAbstractButton *(FilterBar &)> chip;
        PhotoFilter after;
    };
    PhotoFilter person;
    person.person = QUuid::createUuid();
    person.minRating = 2;
    PhotoFilter personGone;
    personGone.minRating = 2;
    PhotoFilter meta;
    meta.meta[Facet::lens] = { QStringLiteral("50mm"), QStringLiteral("85mm") };
    meta.colors = { C::c2 };
    PhotoFilter metaGone;
    metaGone.colors = { C::c2 };
    PhotoFilter busy;
    busy.colors = { C::c1, C::none };
    busy.minRating = 3;
    busy.sharp = SharpFilter::sharp;

    QSet<ColorClass> eightAndNone = allEight();
    eightAndNone.insert(C::none);
    QSet<ColorClass> allButFour = allEight();
    allButFour.remove(C::c4);

    const Case cases[] = {
        { "all labels on", {}, [](FilterBar &b) { return b.allColorsChip(); },
            withColors(allEight()) },
        { "all labels off", withColors(allEight()), [](FilterBar &b) { return b.allColorsChip(); },
            {} },
        { "all labels off keeps no-label", withColors(eightAndNone),
            [](FilterBar &b) { return b.allColorsChip(); }, withColors({ C::none }) },
        { "all labels on keeps no-label", withColors({ C::none }),
            [](FilterBar &b) { return b.allColorsChip(); }, withColors(eightAndNone) },
        { "seven labels become eight", withColors(allButFour),
            [](FilterBar &b) { return b.allColorsChip(); }, withColors(allEight()) },
        { "a label on", withColors({ C::c2 }), [](FilterBar &b) { return b.colorChip(C::c5); },
            withColors({ C::c2, C::c5 }) },
        { "a label off", withColors({ C::c2, C::c5 }),
            [](FilterBar &b) { return b.colorChip(C::c5); }, withColors({ C::c2 }) },
        { "no label on", withColors({ C::c2 }), [](FilterBar &b) { return b.noColorChip(); },
            withColors({ C::c2, C::none }) },
        { "no label off", withColors({ C::none }), [](FilterBar &b) { return b.noColorChip(); },
            {} },
        { "person removed", person, [](FilterBar &b) { return b.personChip(); }, personGone },
        { "metadata removed", meta, [](FilterBar &b) { return b.metaChip(); }, metaGone },
        { "everything shown", busy, [](FilterBar &b) { return b.allChip(); }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_state->applyFilter(c.before);
        click(c.chip(*m_bar));
        EXPECT_EQ(m_state->filter(), c.after);
    }
}

TEST_F(FilterBarTest, TheChipsShowTheFilter)
{
    // No filter: "Todas" looks chosen, nothing dimmed or ringed, no person or metadata chip.
    EXPECT_FALSE(m_bar->allColorsOn());
    EXPECT_FALSE(m_bar->personChip()->isVisibleTo(m_bar.get()));
    EXPECT_FALSE(m_bar->metaChip()->isVisibleTo(m_bar.get()));
    for (const ColorClass color : ColorClasses::allColors()) {
        EXPECT_FALSE(m_bar->colorChip(color)->isOn());
        EXPECT_FALSE(m_bar->colorChip(color)->isDimmed());
    }

    click(m_bar->allColorsChip());
    EXPECT_TRUE(m_bar->allColorsOn());
    for (const ColorClass color : ColorClasses::allColors()) {
        EXPECT_TRUE(m_bar->colorChip(color)->isOn());
        EXPECT_FALSE(m_bar->colorChip(color)->isDimmed());
    }

    // Only "Sin color": every label chip dimmed.
    m_state->applyFilter(withColors({ C::none }));
    for (const ColorClass color : ColorClasses::allColors()) {
        EXPECT_FALSE(m_bar->colorChip(color)->isOn());
        EXPECT_TRUE(m_bar->colorChip(color)->isDimmed());
    }

    PhotoFilter chosen;
    chosen.person = QUuid::createUuid();
    chosen.meta[Facet::camera] = { QStringLiteral("Z 9") };
    chosen.meta[Facet::lens] = { QStringLiteral("50mm"), QStringLiteral("85mm") };
    m_state->applyFilter(chosen);
    EXPECT_TRUE(m_bar->personChip()->isVisibleTo(m_bar.get()));
    // A person missing from the people list is "Persona".
    EXPECT_EQ(m_bar->personChip()->text(), QStringLiteral("Persona"));
    EXPECT_TRUE(m_bar->metaChip()->isVisibleTo(m_bar.get()));
    EXPECT_EQ(m_bar->metaChip()->text(), QStringLiteral("Metadatos · 3"));
}

TEST_F(FilterBarTest, ThePersonChipFollowsARenameAndARemovalInThePeopleLibrary)
{
    // The library of this test process lives in its private folders.
    PeopleLibrary &library = PeopleLibrary::shared();
    const QUuid ana = library.create(QStringLiteral("Ana"));
    const auto forget = qScopeGuard([&] { library.deletePerson(ana); });
    PhotoFilter chosen;
    chosen.person = ana;
    m_state->applyFilter(chosen);
    QAbstractButton *chip = m_bar->personChip();
    ASSERT_EQ(chip->text(), QStringLiteral("Ana"));
    const int shortWidth = chip->width();

    // Renamed while the filter is on: the chip takes the new name and the width it needs.
    library.rename(ana, QStringLiteral("Ana María Sanz"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chip->text() == QStringLiteral("Ana María Sanz"); }))
        << qPrintable(chip->text());
    EXPECT_GT(chip->width(), shortWidth);

    // Removed: the filter still names the person, who now has no name.
    library.deletePerson(ana);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chip->text() == QStringLiteral("Persona"); }))
        << qPrintable(chip->text());
    EXPECT_TRUE(chip->isVisibleTo(m_bar.get()));
    EXPECT_EQ(m_state->filter().person, std::optional<QUuid>(ana));
}

TEST_F(FilterBarTest, TheTextChipsAreSetInTheUIFontAtTheirPointSizes)
{
    PhotoFilter chosen;
    chosen.person = QUuid::createUuid();
    chosen.meta[Facet::lens] = { QStringLiteral("50mm") };
    m_state->applyFilter(chosen);
    const QString personText = QStringLiteral("Persona");
    const QString metaText = QStringLiteral("Metadatos · 1");
    ASSERT_EQ(m_bar->personChip()->text(), personText);
    ASSERT_EQ(m_bar->metaChip()->text(), metaText);

    struct Case
    {
        const char *name;
        QAbstractButton *chip;
        qreal points;
        QString text;
        // The room beside the text: its padding, and the symbols of a removable chip.
        int besideText;
    };
    // "Todas" is regular while a filter is in force; the removable chips are medium, their
    // symbols as large as their text.
    const int symbol = SymbolDrawing::pixels(11);
    const Case cases[] = {
        { "Todas", m_bar->allChip(), 12, QStringLiteral("Todas"), 2 * 10 },
        { "Sin color", m_bar->noColorChip(), 12, QStringLiteral("Sin color"), 2 * 9 },
        { "person", m_bar->personChip(), 11, personText, 8 + symbol + 4 + 4 + symbol + 8 },
        { "metadata", m_bar->metaChip(), 11, metaText, 8 + 4 + symbol + 8 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFont font = c.chip->font();
        EXPECT_EQ(font.pointSizeF(), c.points);
        if (c.points == 11) {
            EXPECT_EQ(font.weight(), QFont::Medium);
        }
        font.setWeight(c.points == 11 ? QFont::Medium : QFont::Normal);
        // 4 points above and below the text, the padding beside it.
        const QFontMetrics metrics(font);
        EXPECT_EQ(c.chip->height(), metrics.height() + 8);
        EXPECT_EQ(c.chip->width(), metrics.horizontalAdvance(c.text) + c.besideText);
    }
}

// The symbols of the removable chips are set at their text's 11 points: the ink of each, drawn
// on the chip's capsule, is that of the glyph set at the screen's size for 11 points.
TEST_F(FilterBarTest, TheRemovableChipsDrawTheirSymbolsAtElevenPoints)
{
    PhotoFilter chosen;
    chosen.person = QUuid::createUuid();
    chosen.meta[Facet::lens] = { QStringLiteral("50mm") };
    m_state->applyFilter(chosen);
    const int symbol = SymbolDrawing::pixels(11);
    struct Case
    {
        const char *name;
        QAbstractButton *chip;
        const char *symbol;
        // Where its symbol's square starts: after the chip's 8 points of padding, or before
        // them at the chip's end.
        bool leading;
    };
    const Case cases[] = {
        { "person symbol", m_bar->personChip(), "person.crop.circle", true },
        { "person close", m_bar->personChip(), "xmark", false },
        { "metadata close", m_bar->metaChip(), "xmark", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size = c.chip->size();
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::black);
        c.chip->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        const int left = c.leading ? 8 : size.width() - 8 - symbol;
        // The capsule's flat colour beside the symbol is the ground it is drawn on.
        const QColor ground = drawn.pixelColor(left + symbol / 2, 1 + size.height() / 8);

        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(ground);
        {
            QPainter painter(&expected);
            painter.setPen(c.chip->palette().color(QPalette::WindowText));
            painter.setFont(Symbol::font(symbol));
            painter.drawText(QRect(left, 0, symbol, size.height()), Qt::AlignCenter,
                Symbol::glyph(QString::fromLatin1(c.symbol)));
        }
        // The symbol's square, within the capsule's straight part.
        const QRect square(left, (size.height() - symbol) / 2, symbol, symbol);
        const QRect ink = inkBounds(drawn.copy(square));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_EQ(ink, inkBounds(expected.copy(square)));
    }
}

TEST_F(FilterBarTest, TooltipsCountAllLoadedPhotosNotTheVisibleOnes)
{
    m_state->applyFilter(withColors({ C::c3 }));
    ASSERT_EQ(m_state->visible().size(), 1);
    EXPECT_EQ(m_bar->toolTipOf(m_bar->colorChip(C::c1)), QStringLiteral("1 · Rojo — 2 imágenes"));
    EXPECT_EQ(m_bar->toolTipOf(m_bar->colorChip(C::c3)), QStringLiteral("3 · Verde — 1 imagen"));
    EXPECT_EQ(m_bar->toolTipOf(m_bar->colorChip(C::c8)), QStringLiteral("8 · Gris — 0 imágenes"));
    EXPECT_EQ(m_bar->toolTipOf(m_bar->allColorsChip()),
        QStringLiteral("Con color: todas las que tienen alguna etiqueta de color — 3 "
                       "imágenes"));
    EXPECT_EQ(m_bar->toolTipOf(m_bar->noColorChip()), QStringLiteral("2 imágenes sin color"));
    EXPECT_EQ(m_bar->toolTipOf(m_bar->allChip()),
        QStringLiteral("Mostrar todas las imágenes (quita los filtros)"));

    // Counted when shown: a label set after the bar was drawn counts.
    m_state->photos().at(4)->setColorClass(C::c8);
    EXPECT_EQ(m_bar->toolTipOf(m_bar->colorChip(C::c8)), QStringLiteral("8 · Gris — 1 imagen"));
    // One photo without a label left.
    EXPECT_EQ(m_bar->toolTipOf(m_bar->noColorChip()), QStringLiteral("1 imagen sin color"));

    // With no folder every count is 0.
    load({});
    EXPECT_EQ(m_bar->toolTipOf(m_bar->noColorChip()), QStringLiteral("0 imágenes sin color"));
}

TEST_F(FilterBarTest, AColourTooltipShowsTheUsersLabelNameAsWritten)
{
    Appearance &appearance = Appearance::shared();
    const QStringList names = appearance.names();
    const auto restore = qScopeGuard([&] { appearance.setNames(names); });
    QStringList renamed = names;
    renamed[1] = QStringLiteral("<b>Boda</b> & co");
    appearance.setNames(renamed);

    ColorChip *chip = m_bar->colorChip(C::c1);
    m_bar->show();
    const QPoint centre = chip->rect().center();
    QHelpEvent help(QEvent::ToolTip, centre, chip->mapToGlobal(centre));
    QCoreApplication::sendEvent(chip, &help);
    EXPECT_EQ(QToolTip::text(),
        QStringLiteral("<p style='white-space:pre'>1 · &lt;b&gt;Boda&lt;/b&gt; &amp; co — 2 "
                       "imágenes</p>"));
    QToolTip::hideText();
}

TEST_F(FilterBarTest, StarsSetTheMinimumAndASecondClickClearsIt)
{
    StarFilter *stars = m_bar->starFilter();
    click(stars->star(4));
    EXPECT_EQ(m_state->filter().minRating, 4);
    EXPECT_EQ(m_state->visible().size(), 2);
    EXPECT_EQ(stars->shown(), 4);
    click(stars->star(2));
    EXPECT_EQ(m_state->filter().minRating, 2);
    click(stars->star(2));
    EXPECT_EQ(m_state->filter().minRating, 0);
    EXPECT_EQ(m_state->visible().size(), 5);

    // Hovering lights the stars up to the pointer; the minimum stays.
    click(stars->star(3));
    stars->setHover(5);
    EXPECT_EQ(stars->shown(), 5);
    EXPECT_EQ(stars->minimum(), 3);
    stars->setHover(std::nullopt);
    EXPECT_EQ(stars->shown(), 3);
}

namespace {

// The pixels of a star drawn in gold, on nothing; `opaque` counts only those at full opacity.
int goldPixels(QAbstractButton *star, bool opaque = false)
{
    QImage image(star->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    star->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool gold = c.red() > 200 && c.green() > 150 && c.green() < 225 && c.blue() < 120;
            if (gold && c.alpha() > (opaque ? 240 : 100))
                ++count;
        }
    }
    return count;
}

} // namespace

TEST_F(FilterBarTest, StarsFadeInAndOutWhenTheLitStarsChange)
{
    StarFilter *stars = m_bar->starFilter();
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(goldPixels(stars->star(i)), 0) << i;

    // Hovering the fourth star starts from the outlines and fills stars 1 to 4.
    stars->setHover(4);
    EXPECT_EQ(goldPixels(stars->star(4)), 0);
    EXPECT_LT(stars->litLevel(4), 1);
    ASSERT_TRUE(waitUntil([stars] { return stars->litLevel(4) == 1; }));
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(stars->litLevel(i), 1) << i;
        EXPECT_GT(goldPixels(stars->star(i)), 0) << i;
        // At 0.6 while only hovered.
        EXPECT_EQ(goldPixels(stars->star(i), true), 0) << i;
    }
    EXPECT_EQ(stars->litLevel(5), 0);
    EXPECT_EQ(goldPixels(stars->star(5)), 0);

    // Choosing it keeps the same stars lit: they turn to full opacity at once.
    stars->clickStar(4);
    EXPECT_EQ(stars->litLevel(4), 1);
    EXPECT_GT(goldPixels(stars->star(4), true), 0);
    stars->setHover(std::nullopt);
    EXPECT_EQ(stars->litLevel(4), 1);

    // Clearing the filter fades them out from filled.
    stars->clickStar(4);
    EXPECT_EQ(m_state->filter().minRating, 0);
    EXPECT_GT(goldPixels(stars->star(1)), 0);
    ASSERT_TRUE(waitUntil([stars] {
        for (int i = 1; i <= 5; ++i) {
            if (stars->litLevel(i) != 0)
                return false;
        }
        return true;
    }));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(goldPixels(stars->star(i)), 0) << i;
}

// The stars are set at 12.5 points: the ink of each, an outline or a filled star, is that of
// the glyph set at the screen's size for 12.5 points, centred in the star's 19 x 22 frame.
TEST_F(FilterBarTest, TheStarsAreDrawnAtTwelveAndAHalfPoints)
{
    StarFilter *stars = m_bar->starFilter();
    PhotoFilter three;
    three.minRating = 3;
    m_state->applyFilter(three);
    ASSERT_TRUE(waitUntil([stars] { return stars->litLevel(3) == 1; }));
    const int symbol = SymbolDrawing::pixels(12.5);
    struct Case
    {
        int star;
        const char *symbol;
    };
    const Case cases[] = { { 1, "star.fill" }, { 3, "star.fill" }, { 4, "star" }, { 5, "star" } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.star);
        QAbstractButton *star = stars->star(c.star);
        ASSERT_EQ(star->size(), QSize(19, 22));
        QImage drawn(star->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::black);
        star->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);

        QImage expected(star->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::black);
        {
            QPainter painter(&expected);
            painter.setPen(Qt::white);
            painter.setFont(Symbol::font(symbol));
            painter.drawText(QRect(QPoint(), star->size()), Qt::AlignCenter,
                Symbol::glyph(QString::fromLatin1(c.symbol)));
        }
        const QRect ink = inkBounds(drawn);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_EQ(ink, inkBounds(expected));
    }
}

TEST_F(FilterBarTest, StarTooltipsCountPhotosAtOrAboveTheRating)
{
    StarFilter *stars = m_bar->starFilter();
    EXPECT_EQ(stars->toolTipFor(1), QStringLiteral("★ o más — 4 imágenes"));
    EXPECT_EQ(stars->toolTipFor(2), QStringLiteral("★★ o más — 3 imágenes"));
    EXPECT_EQ(stars->toolTipFor(5), QStringLiteral("★★★★★ — 1 imagen"));
    click(stars->star(2));
    EXPECT_EQ(stars->toolTipFor(2), QStringLiteral("Quitar el filtro de estrellas"));
    // Over all loaded photos although the filter hides some.
    EXPECT_EQ(stars->toolTipFor(1), QStringLiteral("★ o más — 4 imágenes"));
}

TEST_F(FilterBarTest, TheFocusButtonNamesTheFiltersInForce)
{
    struct Case
    {
        SharpFilter sharp;
        bool best;
        bool fresh;
        std::optional<QString> summary;
    };
    const Case cases[] = {
        { SharpFilter::any, false, false, std::nullopt },
        { SharpFilter::blurry, false, false, QStringLiteral("Desenfocadas") },
        { SharpFilter::eyesClosed, false, false, QStringLiteral("Ojos cerrados") },
        { SharpFilter::any, true, false, QStringLiteral("Mejor de cada ráfaga") },
        { SharpFilter::any, false, true, QStringLiteral("Nuevas") },
        { SharpFilter::sharp, true, true,
            QStringLiteral("Nítidas · Mejor de cada ráfaga · Nuevas") },
    };
    for (const Case &c : cases) {
        PhotoFilter filter;
        filter.sharp = c.sharp;
        filter.burstBestOnly = c.best;
        filter.newOnly = c.fresh;
        EXPECT_EQ(FocusFilterButton::summary(filter), c.summary);
    }
    // The spinner stands in for the symbol while sharpness is measured.
    FocusFilterButton *button = m_bar->focusButton();
    EXPECT_FALSE(button->spinner()->isVisibleTo(button));
    m_state->focus().setSharpTotal(10);
    EXPECT_TRUE(button->spinner()->isVisibleTo(button));
    m_state->focus().setSharpTotal(0);
    EXPECT_FALSE(button->spinner()->isVisibleTo(button));
}

namespace {

// The focus button drawn on nothing.
QImage focusButtonImage(FocusFilterButton *button)
{
    QImage image(button->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// The label is set at 12 points semibold: the capsule is as wide as its padding, the symbols and
// the text at that size.
TEST_F(FilterBarTest, TheFocusButtonLabelIsSetAtTwelvePointsSemibold)
{
    FocusFilterButton *button = m_bar->focusButton();
    QFont font = button->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    for (const bool nitidas : { false, true }) {
        PhotoFilter filter;
        if (nitidas)
            filter.sharp = SharpFilter::sharp;
        m_state->applyFilter(filter);
        const QString text = nitidas ? QStringLiteral("Nítidas") : QStringLiteral("Enfoque");
        SCOPED_TRACE(text.toStdString());
        ASSERT_EQ(FocusFilterButton::summary(m_state->filter()).value_or(QStringLiteral("Enfoque")),
            text);
        // 11 points of padding, the 12-point symbol, 6 of spacing, the text, 6 more and the
        // 8-point chevron, the symbols at the screen's size for their points.
        EXPECT_EQ(button->width(),
            11 + SymbolDrawing::pixels(12) + 6 + metrics.horizontalAdvance(text) + 6
                + SymbolDrawing::pixels(8) + 11);
        // As high as the taller of the symbol and the label, with 4 points above and below.
        EXPECT_EQ(button->height(), std::max(metrics.height(), SymbolDrawing::pixels(12)) + 2 * 4);
    }
}

TEST_F(FilterBarTest, TheFocusButtonTurnsSolidWhileAFilterIsInForce)
{
    FocusFilterButton *button = m_bar->focusButton();
    const QColor accent = accentColor();
    struct Case
    {
        const char *name;
        SharpFilter sharp;
        bool active;
    };
    const Case cases[] = {
        { "no focus filter", SharpFilter::any, false },
        { "closed eyes", SharpFilter::eyesClosed, true },
        { "back to all", SharpFilter::any, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFilter filter = m_state->filter();
        filter.sharp = c.sharp;
        m_state->applyFilter(filter);
        const QImage image = focusButtonImage(button);
        // A column of the capsule between the symbol and the label: fill and border only.
        const int x = 11 + 14 + 3;
        const QColor fill = image.pixelColor(x, image.height() / 2);
        // Within the rounding of a colour kept at a low opacity.
        EXPECT_NEAR(fill.red(), accent.red(), 4);
        EXPECT_NEAR(fill.green(), accent.green(), 4);
        EXPECT_NEAR(fill.blue(), accent.blue(), 4);
        const int topEdge = image.pixelColor(x, 0).alpha();
        const int belowEdge = image.pixelColor(x, 3).alpha();
        int white = 0;
        int accentInk = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int px = 0; px < image.width(); ++px) {
                const QColor p = image.pixelColor(px, y);
                if (p.alpha() < 230)
                    continue;
                if (p.red() > 230 && p.green() > 230 && p.blue() > 230)
                    ++white;
                else if (p.rgb() == accent.rgb())
                    ++accentInk;
            }
        }
        if (c.active) {
            // Solid accent without a border, white text.
            EXPECT_EQ(fill.alpha(), 255);
            EXPECT_EQ(belowEdge, 255);
            EXPECT_LE(topEdge, belowEdge);
            EXPECT_GT(white, 0);
        } else {
            // Accent at 0.15 inside an accent border at 0.6, accent text.
            EXPECT_NEAR(fill.alpha(), 38, 3);
            EXPECT_NEAR(belowEdge, 38, 3);
            EXPECT_GT(topEdge, 140);
            EXPECT_EQ(white, 0);
            EXPECT_GT(accentInk, 0);
        }
    }
}

TEST_F(FilterBarTest, TheFocusPanelSetsTheSharpnessBurstAndNewFilters)
{
    m_bar->show();
    FocusFilterButton *button = m_bar->focusButton();
    click(button);
    ASSERT_TRUE(button->isOpen());
    FocusFilterPanel *panel = button->panel();
    ASSERT_NE(panel, nullptr);

    click(panel->row(SharpFilter::eyesClosed));
    EXPECT_EQ(m_state->filter().sharp, SharpFilter::eyesClosed);
    EXPECT_EQ(FocusFilterButton::summary(m_state->filter()), QStringLiteral("Ojos cerrados"));
    // The same row again keeps it; only "Todas" removes it. The panel stays open.
    click(panel->row(SharpFilter::eyesClosed));
    EXPECT_EQ(m_state->filter().sharp, SharpFilter::eyesClosed);
    click(panel->row(SharpFilter::sharp));
    EXPECT_EQ(m_state->filter().sharp, SharpFilter::sharp);
    click(panel->row(SharpFilter::any));
    EXPECT_EQ(m_state->filter().sharp, SharpFilter::any);
    EXPECT_TRUE(button->isOpen());

    // Nothing measured yet: all photos under "Todas", none sharp or blurred.
    EXPECT_EQ(panel->count(SharpFilter::any), 5);
    EXPECT_EQ(panel->count(SharpFilter::sharp), 0);
    EXPECT_EQ(panel->count(SharpFilter::blurry), 0);
    m_state->photos().at(2)->setEyesClosed(true);
    EXPECT_EQ(panel->count(SharpFilter::eyesClosed), 1);

    // No bursts: the switch is off and inert.
    EXPECT_FALSE(panel->burstSwitch()->isEnabled());
    EXPECT_EQ(panel->burstNote()->text(), QStringLiteral("No hay ráfagas en esta carpeta"));
    m_state->focus().setBurstTotal(1);
    EXPECT_EQ(panel->burstNote()->text(), QStringLiteral("1 ráfaga en esta carpeta"));
    m_state->focus().setBurstTotal(3);
    EXPECT_TRUE(panel->burstSwitch()->isEnabled());
    EXPECT_EQ(panel->burstNote()->text(), QStringLiteral("3 ráfagas en esta carpeta"));
    click(panel->burstSwitch());
    EXPECT_TRUE(m_state->filter().burstBestOnly);

    // New photos: the count in the label, the clear button, and the filter switched off with
    // the badges.
    EXPECT_EQ(panel->newSwitch()->text(), QStringLiteral("Solo las nuevas"));
    EXPECT_FALSE(panel->clearNewButton()->isVisibleTo(panel));
    m_state->photos().at(0)->setNew(true);
    m_state->setNewCount(5);
    EXPECT_EQ(panel->newSwitch()->text(), QStringLiteral("Solo las nuevas (5)"));
    EXPECT_TRUE(panel->clearNewButton()->isVisibleTo(panel));
    click(panel->newSwitch());
    EXPECT_TRUE(m_state->filter().newOnly);
    EXPECT_EQ(m_state->visible().size(), 1);
    click(panel->clearNewButton());
    EXPECT_FALSE(m_state->filter().newOnly);
    EXPECT_TRUE(m_state->filter().burstBestOnly);
    EXPECT_EQ(m_state->newCount(), 0);
    EXPECT_FALSE(panel->clearNewButton()->isVisibleTo(panel));
    EXPECT_EQ(panel->newSwitch()->text(), QStringLiteral("Solo las nuevas"));

    // The status line follows the sharpness pass.
    EXPECT_FALSE(panel->progressBar()->isVisibleTo(panel));
    EXPECT_TRUE(panel->statusText()->text().startsWith(QStringLiteral("Se mide en los ojos")));
    m_state->focus().setSharpTotal(40);
    m_state->focus().setSharpDone(12);
    EXPECT_TRUE(panel->progressBar()->isVisibleTo(panel));
    EXPECT_EQ(panel->progressBar()->value(), 12);
    EXPECT_EQ(panel->statusText()->text(), QStringLiteral("Analizando el enfoque… 12 de 40"));
    m_state->focus().setSharpTotal(0);

    button->setOpen(false);
    EXPECT_FALSE(button->isOpen());
    EXPECT_EQ(button->panel(), nullptr);
}

TEST_F(FilterBarTest, TheFocusCountsFollowTheStoredSensitivityWithoutANewMeasurement)
{
    // The verdict reads the application's store; the test leaves it as it found it.
    struct SensitivityReset
    {
        ~SensitivityReset() { Preferences::shared().remove(QStringLiteral("sharpSensitivity")); }
    } reset;
    const AppState::PhotoList &photos = m_state->photos();
    photos.at(0)->setSharpness(300);
    photos.at(1)->setSharpness(150);
    photos.at(2)->setFaceSharpness(1.03);
    photos.at(3)->setSharpness(50);
    m_bar->show();
    FocusFilterButton *button = m_bar->focusButton();
    click(button);
    FocusFilterPanel *panel = button->panel();
    ASSERT_NE(panel, nullptr);

    struct Case
    {
        const char *sensitivity;
        int sharp;
        int blurry;
    };
    const Case cases[] = {
        { "", 2, 1 },
        { "strict", 0, 2 },
        { "loose", 3, 1 },
        { "normal", 2, 1 },
        { "otra", 2, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sensitivity);
        if (*c.sensitivity)
            Preferences::shared().setValue(
                QStringLiteral("sharpSensitivity"), QString::fromUtf8(c.sensitivity));
        else
            Preferences::shared().remove(QStringLiteral("sharpSensitivity"));
        EXPECT_EQ(panel->count(SharpFilter::any), 5);
        EXPECT_EQ(panel->count(SharpFilter::sharp), c.sharp);
        EXPECT_EQ(panel->count(SharpFilter::blurry), c.blurry);
    }
}

TEST_F(FilterBarTest, TheProgressTextKeepsToOneLineBesideItsBar)
{
    m_bar->show();
    FocusFilterButton *button = m_bar->focusButton();
    click(button);
    FocusFilterPanel *panel = button->panel();
    ASSERT_NE(panel, nullptr);
    QLabel *status = panel->statusText();
    QProgressBar *bar = panel->progressBar();

    m_state->focus().setSharpTotal(40);
    m_state->focus().setSharpDone(12);
    panel->layout()->activate();
    const QFontMetrics metrics(status->font());
    EXPECT_GE(status->width(), metrics.horizontalAdvance(status->text()));
    EXPECT_LT(status->heightForWidth(status->width()), 2 * metrics.height());
    EXPECT_GT(bar->width(), 0);
    EXPECT_LE(bar->geometry().right(), status->geometry().left());

    // The explanation, alone in the row, wraps at the panel's width.
    m_state->focus().setSharpTotal(0);
    panel->layout()->activate();
    EXPECT_LE(status->width(), panel->width() - 32);
    EXPECT_GE(status->heightForWidth(status->width()), 2 * metrics.height());
}

TEST_F(FilterBarTest, TheBurstNoteStartsUnderTheBurstSwitchText)
{
    m_bar->show();
    FocusFilterButton *button = m_bar->focusButton();
    click(button);
    FocusFilterPanel *panel = button->panel();
    ASSERT_NE(panel, nullptr);
    QCheckBox *burst = panel->burstSwitch();
    QLabel *note = panel->burstNote();

    for (const int bursts : { 0, 3 }) {
        SCOPED_TRACE(bursts);
        m_state->focus().setBurstTotal(bursts);
        panel->layout()->activate();
        // Where the switch paints its text, past its indicator, and where the note paints its.
        QStyleOptionButton option;
        option.initFrom(burst);
        const QRect switchText
            = burst->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, burst);
        ASSERT_GT(switchText.left(), 0);
        EXPECT_EQ(note->mapTo(panel, note->contentsRect().topLeft()).x(),
            burst->mapTo(panel, switchText.topLeft()).x());
        EXPECT_LE(note->geometry().right(), panel->width() - 16);
    }
}
