// The parts option panes are made of: the header's symbol, the section, the hint, and the
// pane button's states.

#include "SymbolInk.h"

#include "settings/Palette.h"
#include "settings/ui/SettingsTabButton.h"
#include "support/SymbolGlyphs.h"
#include "views/common/Hint.h"
#include "views/common/SettingsHeader.h"
#include "views/common/SSection.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QEnterEvent>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// `widget` and its children painted over a transparent image, without window backgrounds.
QImage painted(QWidget &widget)
{
    // The widget is never shown, so it is given its preferred size by hand; the image below takes
    // its size from it.
    widget.resize(widget.sizeHint());
    // Places the children for the new size at once, with no wait for an event. A widget without a
    // layout is painted as it stands.
    if (QLayout *layout = widget.layout())
        layout->activate();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Cleared first, whatever is not transparent afterwards
    // was painted by the widget.
    image.fill(Qt::transparent);
    // Passing DrawChildren alone replaces the default flags, which also draw the window background
    // and would cover the transparent image.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(SettingsComponents, SymbolsAreLookedUpByExactTitle)
{
    // Pins the number of titles in the table: a title added to it or taken out has to change this
    // count as well.
    EXPECT_EQ(SettingsHeader::symbolTable().size(), 38);
    // The first rows are titles of the table, and two of them share "eye.fill", so a symbol does
    // not identify its title. The later rows miss by case, by a trailing space, by an accent, by
    // being unlisted or by being empty, and each gets the fallback "slider.horizontal.3".
    const struct
    {
        QString title;
        QString symbol;
    } cases[] = {
        { QStringLiteral("Papelera"), QStringLiteral("trash.fill") },
        { QStringLiteral("Al abrir la app"), QStringLiteral("power") },
        { QStringLiteral("Ver"), QStringLiteral("eye.fill") },
        { QStringLiteral("Carpeta vigilada"), QStringLiteral("eye.fill") },
        { QStringLiteral("Descripción (IPTC)"), QStringLiteral("text.quote") },
        { QStringLiteral("Zoom y vista grande"), QStringLiteral("plus.magnifyingglass") },
        { QStringLiteral("Tamaño"), QStringLiteral("arrow.up.left.and.arrow.down.right") },
        { QStringLiteral("papelera"), QStringLiteral("slider.horizontal.3") },
        { QStringLiteral("PAPELERA"), QStringLiteral("slider.horizontal.3") },
        { QStringLiteral("Papelera "), QStringLiteral("slider.horizontal.3") },
        { QStringLiteral("Descripcion (IPTC)"), QStringLiteral("slider.horizontal.3") },
        { QStringLiteral("Lupa"), QStringLiteral("slider.horizontal.3") },
        { QString(), QStringLiteral("slider.horizontal.3") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(SettingsHeader::symbolFor(c.title), c.symbol);
    }
}

TEST(SettingsComponents, EverySectionSymbolIsDrawnByTheIconFont)
{
    // QFontInfo tells the font really in use, not the one asked for. With a substitute in its
    // place the glyph counts below would say nothing about the icon font.
    if (QFontInfo(Symbol::font(24)).family() != QLatin1String("Material Icons"))
        GTEST_SKIP() << "the Material Icons font is not installed";
    QStringList symbols = SettingsHeader::symbolTable().values();
    // The fallback is reached through a title outside the table, so it is added here to be checked
    // along with the table's values.
    symbols << SettingsHeader::symbolFor(QString());
    for (const QString &symbol : std::as_const(symbols)) {
        SCOPED_TRACE(symbol.toStdString());
        const QString ligature = Symbol::glyph(symbol);
        // An assertion, since an empty name leaves nothing to count; it ends the test at that
        // symbol.
        ASSERT_FALSE(ligature.isEmpty());
        // The icon font turns a whole ligature name into one glyph. A name it does not know stays
        // a run of letters and counts more than one.
        EXPECT_EQ(symbolGlyphCount(ligature), 1) << ligature.toStdString();
    }
}

TEST(SettingsComponents, AGivenSymbolWinsOverTheTable)
{
    const struct
    {
        QString title;
        // Without a value the title decides: "Papelera" gives its own symbol and "Otra cosa" the
        // fallback. A value wins in both cases, whether the table knows the title or not.
        std::optional<QString> icon;
        QString shown;
    } cases[] = {
        { QStringLiteral("Papelera"), QStringLiteral("star.fill"), QStringLiteral("star.fill") },
        { QStringLiteral("Papelera"), std::nullopt, QStringLiteral("trash.fill") },
        { QStringLiteral("Otra cosa"), std::nullopt, QStringLiteral("slider.horizontal.3") },
        { QStringLiteral("Otra cosa"), QStringLiteral("lock.fill"), QStringLiteral("lock.fill") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            c.title.toStdString() + " " + c.icon.value_or(QStringLiteral("-")).toStdString());
        const SettingsHeader header(c.title, c.icon);
        EXPECT_EQ(header.symbol(), c.shown);
        EXPECT_EQ(header.titleLabel()->text(), c.title);

        // Created without a parent and not deleted here. The section has to take it into its
        // widget tree, which the isAncestorOf check confirms, and Qt then deletes it with the
        // section.
        auto *content = new QLabel(QStringLiteral("contenido"));
        const SSection section(c.title, c.icon, content);
        EXPECT_EQ(section.header()->symbol(), c.shown);
        EXPECT_EQ(section.header()->title(), c.title);
        EXPECT_EQ(section.content(), content);
        EXPECT_TRUE(section.isAncestorOf(content));
    }
}

TEST(SettingsComponents, TitlesAndHintsArePlainText)
{
    // Holds both a tag and an ampersand. A QLabel left at its automatic format would take this for
    // rich text and show a bold word in place of the tags.
    const QString markup = QStringLiteral("<b>Fondo</b> & más");
    const SettingsHeader header(markup);
    EXPECT_EQ(header.titleLabel()->textFormat(), Qt::PlainText);
    const Hint hint(markup);
    EXPECT_EQ(hint.textFormat(), Qt::PlainText);
    EXPECT_EQ(hint.text(), markup);
}

TEST(SettingsComponents, AHintWrapsToItsWholeTextAtAnyWidth)
{
    const QString text = QStringLiteral(
        "Con la herramienta Lupa de la barra superior, mantén pulsado el clic sobre una "
        "miniatura: aparece ampliada justo en ese punto. Mueve el ratón sin soltar para "
        "recorrerla; al soltar desaparece.");
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *hint = new Hint(text, &form);
    layout->addWidget(hint);
    // Takes the spare height of the 600 high form. Otherwise the hint itself could be stretched,
    // and the height checks below would pass whatever height it asked for.
    layout->addStretch(1);
    for (const int width : { 160, 320, 640 }) {
        SCOPED_TRACE(width);
        form.resize(width, 600);
        form.show();
        // Brings the hint's geometry up to date with the new width before it is measured.
        layout->activate();
        const QFontMetrics metrics(hint->font());
        // Measures the text wrapped at the width the hint really got. The box is 10000 high so
        // that its height does not limit the result.
        const int needed = metrics
                               .boundingRect(QRect(0, 0, hint->width(), 10000),
                                   Qt::TextWordWrap | Qt::AlignLeft, text)
                               .height();
        EXPECT_GE(hint->height(), needed);
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
        EXPECT_LE(hint->width(), width);
    }
    // At the narrowest width the text takes several lines.
    EXPECT_GT(hint->heightForWidth(160), 2 * QFontMetrics(hint->font()).height());
}

TEST(SettingsComponents, APaneButtonShowsItsSelectionAndThePointer)
{
    const QColor none(Qt::transparent);
    // Selection wins over the pointer: the two selected rows expect the same colours, hovered or
    // not. Only an unselected button changes under the pointer, and it shows no marker either way.
    const struct
    {
        bool on;
        bool hover;
        QColor foreground;
        QColor background;
        QColor marker;
    } cases[] = {
        { true, false, Palette::accent(), QColor::fromRgbF(0.16f, 0.63f, 0.65f, 0.16f),
            Palette::accent() },
        { true, true, Palette::accent(), QColor::fromRgbF(0.16f, 0.63f, 0.65f, 0.16f),
            Palette::accent() },
        { false, false, QColor::fromRgbF(0.55f, 0.68f, 0.70f, 0.75f), QColor::fromRgbF(1, 1, 1, 0),
            none },
        { false, true, Palette::accentMuted(), QColor::fromRgbF(1, 1, 1, 0.05f), none },
    };
    for (const auto &c : cases) {
        // The trace reads as two digits, selection then pointer: "10" is a selected button without
        // the pointer.
        SCOPED_TRACE(std::to_string(c.on) + std::to_string(c.hover));
        SettingsTabButton button(
            { QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("gearshape") });
        button.setOn(c.on);
        if (c.hover) {
            // The event is sent straight to the button, so the test needs neither a shown window
            // nor a real pointer.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(&button, &enter);
        }
        EXPECT_EQ(button.isOn(), c.on);
        EXPECT_EQ(button.isHovered(), c.hover);
        EXPECT_EQ(button.foregroundColor().rgba(), c.foreground.rgba());
        // Alpha is compared first and the full colour only where something is visible, because the
        // red, green and blue of a fully transparent colour make no difference on screen.
        EXPECT_EQ(button.backgroundColor().alpha(), c.background.alpha());
        if (c.background.alpha() > 0) {
            EXPECT_EQ(button.backgroundColor().rgba(), c.background.rgba());
        }
        EXPECT_EQ(button.markerColor().alpha(), c.marker.alpha());
        if (c.marker.alpha() > 0) {
            EXPECT_EQ(button.markerColor().rgba(), c.marker.rgba());
        }

        // The pointer leaving puts the idle look back.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        EXPECT_FALSE(button.isHovered());
        // The idle foreground has alpha 0.75, so below 0.9 means the unselected look. A button
        // that was hovered must drop back to it, while a selected one stays above.
        EXPECT_EQ(button.foregroundColor().alphaF() < 0.9, !c.on);
    }
}

TEST(SettingsComponents, APaneButtonReportsAClick)
{
    SettingsTabButton button(
        { QStringLiteral("atajos"), QStringLiteral("Atajos"), QStringLiteral("keyboard.fill") });
    button.resize(button.sizeHint());
    button.show();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // Clicks 4 in from the left edge, halfway down, so the button must react at its margin and not
    // just over its title.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, button.height() / 2));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(button.pane().id, QStringLiteral("atajos"));
    EXPECT_GE(button.sizeHint().width(),
        QFontMetrics(button.font()).horizontalAdvance(QStringLiteral("Atajos")));
}

// The pane button's symbol is 16 points and the header badge's 14 points, drawn at the screen's
// size for them, as the titles beside them are.
TEST(SettingsComponents, SymbolsAreDrawnAtTheirPointSizes)
{
    if (QFontInfo(Symbol::font(24)).family() != QLatin1String("Material Icons"))
        GTEST_SKIP() << "the icon font is not installed";
    // If a point were a pixel, both sizes compared below would be equal and the test could not
    // tell a symbol sized in points from one sized in pixels.
    ASSERT_NE(SymbolDrawing::pixels(16), 16) << "the screen draws a point as a pixel";

    SettingsTabButton button(
        { QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("gearshape") });
    button.setOn(true);
    const QImage buttonImage = painted(button);
    // The symbol's frame: 24 wide, 12 in from the leading edge.
    const int buttonInk = inkHeight(buttonImage, QRect(12, 0, 24, buttonImage.height()));
    // The reference is the same symbol measured at the converted pixel size. The next check rules
    // out 16 having been taken as pixels.
    EXPECT_EQ(buttonInk, symbolInkHeight(QStringLiteral("gearshape"), SymbolDrawing::pixels(16)));
    EXPECT_GT(buttonInk, symbolInkHeight(QStringLiteral("gearshape"), 16));

    SettingsHeader header(QStringLiteral("Papelera"));
    const QImage headerImage = painted(header);
    // The badge: 30 by 30 at the leading edge, under the header's 10 at the top.
    const QRect badge(0, 0, 30, headerImage.height());
    const int headerInk = inkHeight(headerImage, badge);
    // The same pair of checks for the badge, with 14 points.
    EXPECT_EQ(headerInk, symbolInkHeight(QStringLiteral("trash.fill"), SymbolDrawing::pixels(14)));
    EXPECT_GT(headerInk, symbolInkHeight(QStringLiteral("trash.fill"), 14));
}
