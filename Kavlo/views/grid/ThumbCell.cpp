/*
 * Lays out one photo cell of the grid, draws it and finds the tooltip under a point in it.
 * geometry() turns a size, a caption count, a caption font size and an aspect into rectangles
 * relative to the cell's corner, and paint(), nameRow() and toolTipAt() work from those, so a
 * tooltip matches what was drawn when both get the same geometry, settings and look. paint() goes
 * from back to front: tile, picture or placeholder, badges, captions, label strip, name row,
 * selection frame. The functions keep nothing between calls but the spinner's frames; the
 * application font and the shared colours are read anew each time.
 */
#include "views/grid/ThumbCell.h"

#include "marks/FileKinds.h"
#include "model/Appearance.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/Symbol.h"
#include "views/grid/GridCellMetrics.h"
#include "views/grid/ThumbBadges.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// geometry() writes the cell's width as size + 8, which is this padding on both sides, so the two
// have to change together.
constexpr double kPadding = 4;
constexpr double kGap = 3;
// With padding and gaps, the rows under the captions add up to 4 + 3 + 6 + 3 + 14 + 4 = 34, the
// part of the cell's height that is neither box nor captions. geometry() takes that sum from
// GridCellMetrics::kFrameExtra, so a change to one of these lengths has to be made there as well,
// or the name row no longer ends 4 above the cell's bottom edge.
constexpr double kStripHeight = 6;
constexpr double kNameRowHeight = 14;
constexpr double kNameFont = 10;
constexpr double kCornerRadius = 6;
// Caption lines may shrink this far before they are cut short.
constexpr double kMinimumShrink = 0.8;

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor labelColor(ColorClass color)
{
    return Appearance::shared().labelColor(ColorClasses::rawValue(color));
}

QPainterPath roundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The small turning arc shown until the picture is there, drawn once per angle (a stroked arc
// costs more than the rest of a cell).
void drawSpinner(QPainter &painter, const QRectF &frame, int angle)
{
    constexpr int steps = 12;
    constexpr int size = 16;
    if (frame.width() < 4 || frame.height() < 4)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // One set of frames serves every cell and holds a single pixel ratio at a time; a call with
    // another ratio rebuilds all twelve.
    static QList<QPixmap> frames;
    static qreal framesRatio = 0;
    if (frames.isEmpty() || framesRatio != ratio) {
        frames.clear();
        framesRatio = ratio;
        for (int step = 0; step < steps; ++step) {
            QPixmap pixmap(QSize(size, size) * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter arc(&pixmap);
            arc.setRenderHint(QPainter::Antialiasing);
            arc.setPen(QPen(white(0.4), 2, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
            // the minus turns the arc clockwise: step 3 starts at -3 * 30 * 16 = -1440, a quarter
            // turn down. The rectangle is inset by 1 because half of the 2 wide pen falls outside
            // it.
            arc.drawArc(QRectF(1, 1, size - 2, size - 2), -step * (360 / steps) * 16, 270 * 16);
            frames.append(pixmap);
        }
    }
    // Folds any angle, negative ones too, into 0 to 359 before choosing a frame: -30 becomes 330
    // and gives step 330 * 12 / 360 = 11, the last one.
    const int step = ((angle % 360 + 360) % 360) * steps / 360;
    // The spinner shrinks with a frame smaller than 16 and never grows beyond 16.
    const double side = std::min<double>({ double(size), frame.width(), frame.height() });
    QRectF target(0, 0, side, side);
    target.moveCenter(frame.center());
    // The source rectangle is in the pixmap's own pixels, which takes in the whole frame at every
    // pixel ratio.
    painter.drawPixmap(target, frames.at(step), QRectF(frames.at(step).rect()));
}

// The words of the unreadable sign as lines of at most `width`: one line when it fits, else two
// split at the space that keeps the longer line shortest, else one line shortened at its end.
QStringList unreadableLines(const QFontMetricsF &metrics, double width)
{
    const QString text = ThumbCell::unreadableText();
    if (metrics.horizontalAdvance(text) <= width)
        return { text };
    QStringList best;
    double bestWidth = 0;
    // Tries a split at each space in turn. If all letters were equally wide, "No se pudo" / "leer
    // la imagen" would win with 14 letters in its longer line, against 15 for the split one word
    // later. On a tie the earlier split stays, as only a strictly shorter line replaces it.
    for (qsizetype space = text.indexOf(QLatin1Char(' ')); space > 0;
         space = text.indexOf(QLatin1Char(' '), space + 1)) {
        const QString first = text.left(space);
        const QString second = text.mid(space + 1);
        const double longer
            = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (longer <= width && (best.isEmpty() || longer < bestWidth)) {
            best = { first, second };
            bestWidth = longer;
        }
    }
    if (!best.isEmpty())
        return best;
    return { metrics.elidedText(text, Qt::ElideRight, width) };
}

// The sign in the picture frame of a file that gives no picture: a broken picture and, when the
// frame has room for them, the words under it.
void drawUnreadable(QPainter &painter, const QRectF &frame)
{
    constexpr double symbolSize = 22;
    constexpr double textSize = 10;
    constexpr double gap = 4;
    constexpr double margin = 4;
    if (frame.width() < 4 || frame.height() < 4)
        return;
    const QFont textFont = ThumbCell::font(QGuiApplication::font(), textSize, QFont::Medium);
    const QFontMetricsF metrics(textFont);
    const double symbol = std::min({ symbolSize, frame.width(), frame.height() });
    QStringList lines = unreadableLines(metrics, frame.width() - 2 * margin);
    const auto fits = [&](qsizetype count) {
        return frame.height() >= symbol + gap + count * metrics.height() + 2 * margin;
    };
    // Gives way in steps: two lines too high for the frame become one shortened line, and if that
    // is too high as well, the symbol stands alone.
    if (lines.size() == 2 && !fits(2))
        lines = { metrics.elidedText(
            ThumbCell::unreadableText(), Qt::ElideRight, frame.width() - 2 * margin) };
    if (!fits(lines.size()))
        lines.clear();
    const double textHeight = lines.size() * metrics.height();
    const double block = symbol + (lines.isEmpty() ? 0 : gap + textHeight);
    // Symbol and words are centred as one block, so the symbol moves up by half the height that
    // the words and their gap take.
    const QRectF symbolArea(frame.left(), frame.center().y() - block / 2, frame.width(), symbol);
    painter.setPen(white(0.4));
    painter.setFont(Symbol::font(std::max(1, int(std::lround(symbol)))));
    painter.drawText(
        symbolArea, Qt::AlignCenter, Symbol::glyph(QStringLiteral("photo.badge.exclamationmark")));
    painter.setPen(white(0.55));
    painter.setFont(textFont);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF line(frame.left() + margin, symbolArea.bottom() + gap + i * metrics.height(),
            frame.width() - 2 * margin, metrics.height());
        painter.drawText(line, Qt::AlignCenter, lines.at(i));
    }
}

// The tile's colour: the selection's tint or the box's grey, with the label's tint over it, as
// one colour, so that the tile is filled once.
QColor tileColor(bool selected, bool boxes, ColorClass label)
{
    QColor base = Qt::transparent;
    if (selected)
        base = withOpacity(accentColor(), 0.22);
    else if (boxes)
        base = ThumbCell::tileFill();
    // The label's tint belongs to the boxes: with them off, a labelled cell shows its colour in
    // the strip only.
    if (!boxes || label == ColorClass::none)
        return base;
    const QColor tint = withOpacity(labelColor(label), 0.14);
    // The usual "source over" blend, worked out by hand. A tint of opacity 0.14 over a base of
    // 0.22 gives 0.14 + 0.22 * 0.86, about 0.33, the same as two fills on top of each other. The
    // channels are divided by that sum because QColor holds them without the alpha multiplied in.
    const float top = tint.alphaF();
    const float under = base.alphaF() * (1 - top);
    const float alpha = top + under;
    // Nothing visible in either colour; going on would divide by zero in mix().
    if (alpha <= 0)
        return Qt::transparent;
    const auto mix = [&](float a, float b) { return (a * top + b * under) / alpha; };
    return QColor::fromRgbF(mix(tint.redF(), base.redF()), mix(tint.greenF(), base.greenF()),
        mix(tint.blueF(), base.blueF()), alpha);
}

QString stars(int rating)
{
    // A rating of 3 gives three stars; zero or a negative rating gives an empty string, which the
    // name row takes as "no stars".
    return rating > 0 ? QString(rating, QChar(0x2605)) : QString();
}

} // namespace

QString ThumbCell::unreadableText()
{
    return QStringLiteral("No se pudo leer la imagen");
}

QRectF ThumbCell::Geometry::captionLine(int index) const
{
    return QRectF(
        box.left(), box.bottom() + kGap + index * (lineHeight + 1), innerWidth, lineHeight);
}

ThumbCell::Geometry ThumbCell::geometry(double size, int lines, double infoFont, double aspect)
{
    Geometry g;
    g.size = size;
    g.innerWidth = size - 8;
    g.boxHeight = GridCellMetrics::imageHeight(size);
    // Zero, negative, infinite and NaN aspects (NaN fails the first comparison) become 1.5, so the
    // division by the aspect below is always defined.
    g.aspect = aspect > 0 && std::isfinite(aspect) ? aspect : 1.5;
    // Fits the picture by height first and caps it at the box's width. For size 160 the box is 152
    // x 114: aspect 1.5 would be 171 wide, so it is cut to 152 and becomes 101.3 high, while
    // aspect 2/3 gives 76 x 114 with an inset of 38.
    g.pictureWidth = std::min(g.boxHeight * g.aspect, g.innerWidth);
    g.pictureHeight = g.pictureWidth / g.aspect;
    g.inset = std::round((g.innerWidth - g.pictureWidth) / 2);
    g.lines = std::max(0, lines);
    g.lineHeight = GridCellMetrics::lineHeight(infoFont);
    g.captionHeight = GridCellMetrics::captionHeight(g.lines, infoFont);
    g.width = size + 8;
    // Neither the aspect nor the picture's own size enters here, which is what keeps the cells of
    // a grid equally high.
    g.height = g.boxHeight + g.captionHeight + GridCellMetrics::kFrameExtra;

    // The picture block, w x (b + c), centred in the width `size` inside the padding.
    const QPointF block(kPadding + (size - g.innerWidth) / 2, kPadding);
    g.box = QRectF(block, QSizeF(g.innerWidth, g.boxHeight));
    // What the picture leaves free in the box goes above it: 101.3 high in a box of 114, it starts
    // 12.7 below the box's top.
    g.picture = QRectF(block.x() + g.inset, block.y() + g.boxHeight - g.pictureHeight,
        g.pictureWidth, g.pictureHeight);
    const double stripTop = kPadding + g.boxHeight + g.captionHeight + kGap;
    g.strip = QRectF(kPadding + 6, stripTop, size - 12, kStripHeight);
    g.nameRow = QRectF(kPadding, stripTop + kStripHeight + kGap, size, kNameRowHeight);
    return g;
}

double ThumbCell::height(double size, int lines, double infoFont)
{
    // The 1.5 only fills the parameter, as the height does not depend on the aspect.
    return geometry(size, lines, infoFont, 1.5).height;
}

double ThumbCell::aspect(QSize picture, const Photo &photo)
{
    // QSize::isEmpty() is true when either side is zero or less, so a null picture falls through
    // to the photo's size and the division is never by zero.
    if (!picture.isEmpty())
        return double(picture.width()) / picture.height();
    if (const std::optional<QSize> oriented = photo.orientedSize())
        return double(oriented->width()) / std::max(oriented->height(), 1);
    return 1.5;
}

QList<ThumbField> ThumbCell::infoLines(const Settings &settings)
{
    return settings.shownLines();
}

void ThumbCell::followCaptions(
    const Photo &photo, const QObject *context, const std::function<void()> &changed)
{
    // The loop needs all these members to have one and the same pointer type, so a signal with
    // other arguments cannot join the list and has to be connected on its own. A new property
    // shown by the captions, badges or name row needs its signal here, or `changed` is not called
    // for it.
    for (auto signal :
        { &Photo::urlChanged, &Photo::filesChanged, &Photo::nameChanged, &Photo::colorClassChanged,
            &Photo::ratingChanged, &Photo::newChanged, &Photo::cropChanged, &Photo::metaChanged,
            &Photo::burstIndexChanged, &Photo::burstCountChanged, &Photo::burstBestChanged,
            // The sharpness caption line.
            &Photo::sharpnessChanged, &Photo::faceSharpnessChanged, &Photo::eyesClosedChanged }) {
        QObject::connect(&photo, signal, context, changed);
    }
}

QStringList ThumbCell::captionTexts(const QList<ThumbField> &lines, const Photo &photo)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const ThumbField field : lines) {
        const std::optional<QString> text = ThumbFields::text(field, photo);
        // Each field adds exactly one text, so text i always belongs to captionLine(i).
        texts.append(text && !text->isEmpty() ? *text : QStringLiteral(" "));
    }
    return texts;
}

std::optional<QString> ThumbCell::pairSuffix(const QString &badge)
{
    const qsizetype plus = badge.indexOf(QLatin1Char('+'));
    // "CR3+JPG" has its plus at 3 and gives "+JPG"; "CR3+" ends with it and gives nothing. With
    // several, the suffix starts at the first.
    if (plus < 0 || plus + 1 >= badge.size())
        return std::nullopt;
    return badge.mid(plus);
}

QString ThumbCell::pairToolTip(const QString &badge)
{
    // A copy, because QString::replace() changes the string it is called on.
    QString kinds = badge;
    return QStringLiteral("Esta imagen tiene dos archivos: ")
        + kinds.replace(QLatin1Char('+'), QStringLiteral(" y "));
}

bool ThumbCell::isVideo(const Photo &photo)
{
    return FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo.url()));
}

void ThumbCell::drawCaption(
    QPainter &painter, const QRectF &area, const QString &text, const QFont &font)
{
    // The width is measured with `font` but the text is drawn with the painter's font, so the
    // caller has to set the same font on the painter first, as paint() does.
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    // A text without width takes this way too, which keeps the division below from being by zero.
    if (width <= area.width() || width <= 0) {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
        return;
    }
    // In an area 100 wide, a text of 110 is scaled by 0.91 and fits whole. One of 150 would need
    // 0.67, so it stops at 0.8 and is cut to 125 units, which are 100 once scaled.
    const double scale = std::max(kMinimumShrink, area.width() / width);
    painter.save();
    // Scaling about the middle of the left edge keeps a shrunk line starting at the same x and
    // centred in its row.
    painter.translate(area.left(), area.center().y());
    painter.scale(scale, scale);
    const QRectF scaled(
        0, -area.height() / (2 * scale), area.width() / scale, area.height() / scale);
    painter.drawText(scaled, Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(text, Qt::ElideRight, scaled.width()));
    painter.restore();
}

QColor ThumbCell::tileFill()
{
    return cellBoxFill();
}

QColor ThumbCell::starColor()
{
    return SystemColors::yellow();
}

QFont ThumbCell::font(const QFont &base, double points, int weight)
{
    QFont font = base;
    // QFont does not accept a pixel size of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, int(std::lround(points))));
    font.setWeight(QFont::Weight(weight));
    return font;
}

ThumbCell::NameRow ThumbCell::nameRow(
    const Geometry &geometry, const Photo &photo, const Settings &settings, const Look &look)
{
    // The font has to be the one paint() uses for this row, since the rectangles come from its
    // widths.
    return nameRow(
        geometry, photo, settings, look, font(QGuiApplication::font(), kNameFont, QFont::Normal));
}

ThumbCell::NameRow ThumbCell::nameRow(const Geometry &geometry, const Photo &photo,
    const Settings &settings, const Look &look, const QFont &font)
{
    NameRow row;
    const QFontMetricsF metrics(font);
    const QRectF content = geometry.nameRow.adjusted(4, 0, -4, 0);
    constexpr double spacing = 4;
    constexpr double spacer = 2;

    row.stars = stars(photo.rating());
    const auto placeStars = [&] {
        const double width = row.stars.isEmpty() ? 0 : metrics.horizontalAdvance(row.stars);
        if (!row.stars.isEmpty())
            row.starsRect = QRectF(content.right() - width, content.top(), width, content.height());
        return width;
    };
    // Without names the row holds the stars at most: suffix, prefix, name and tooltip stay empty,
    // so nothing of them is drawn or found by toolTipAt().
    if (!settings.showsName()) {
        placeStars();
        return row;
    }

    row.suffix = pairSuffix(photo.badge());
    const double suffixWidth = row.suffix ? metrics.horizontalAdvance(*row.suffix) : 0;
    const bool inFolder = look.browseMode == BrowseMode::folder;
    // Outside the folder view the name follows its parent folder: a file in ".../Viaje/" named "a"
    // reads "Viaje › a".
    const QString full = inFolder ? photo.name()
                                  : QFileInfo(QFileInfo(photo.url()).path()).fileName()
            + QStringLiteral(" › ") + photo.name();
    // name, [4, suffix], 4, spacer of at least 2, [4, stars]
    const auto roomBeside = [&](const QString &stars) {
        // For size 160 the content is 152 wide and leaves 146. A suffix 28 wide brings that to
        // 114, and stars 50 wide to 60. The result stops at 0 in a very narrow cell.
        double room = content.width() - spacing - spacer;
        if (row.suffix)
            room -= spacing + suffixWidth;
        if (!stars.isEmpty())
            room -= spacing + metrics.horizontalAdvance(stars);
        return std::max(0.0, room);
    };
    // Stars that would shorten the name are counted instead ("4★"), leaving the name the room.
    if (!row.stars.isEmpty() && metrics.horizontalAdvance(full) > roomBeside(row.stars)) {
        // The count is taken only where it is really narrower: one star stays a star, since "1★"
        // would be wider.
        const QString counted = QString::number(photo.rating()) + QChar(0x2605);
        if (metrics.horizontalAdvance(counted) < metrics.horizontalAdvance(row.stars))
            row.stars = counted;
    }
    // Has to come after the choice between stars and count, because the rectangle is measured from
    // the final text; the room is worked out anew for the same reason.
    placeStars();
    const double room = roomBeside(row.stars);

    if (inFolder) {
        // Shortened, the name keeps its end, where the files of a series differ.
        row.name = ElidedText::fileName(photo.name(), QFontMetrics(font), int(std::floor(room)));
    } else {
        // Cutting at the left gives up the folder before the name. While the whole name is still
        // at the end, what stands before it is the prefix; once the cut reaches into the name, the
        // remainder is drawn as name, with no prefix.
        const QString shown = metrics.elidedText(full, Qt::ElideLeft, room);
        if (shown.endsWith(photo.name())) {
            row.prefix = shown.left(shown.size() - photo.name().size());
            row.name = photo.name();
        } else {
            row.name = shown;
        }
        // Set even when nothing was shortened, as the row shows only the last folder of the path.
        row.nameToolTip = photo.dirPath();
    }
    const double nameWidth = metrics.horizontalAdvance(row.prefix + row.name);
    // The rectangle ends with the text, not with the room: the suffix follows the name directly,
    // and the tooltip does not answer in the empty part of the row.
    row.nameRect
        = QRectF(content.left(), content.top(), std::min(nameWidth, room), content.height());
    if (row.suffix)
        row.suffixRect
            = QRectF(row.nameRect.right() + spacing, content.top(), suffixWidth, content.height());
    return row;
}

void ThumbCell::paint(QPainter &painter, QPointF origin, const Geometry &g, const Photo &photo,
    const QPixmap &picture, const QStringList &captions, const Settings &settings, const Look &look)
{
    painter.save();
    painter.translate(origin);
    // The changes to pen, brush, font and origin from here on are undone by the restore() at the
    // end, so a caller's painter comes back as it was.
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cell(0, 0, g.width, g.height);
    const ColorClass label = photo.colorClass();

    // The tile.
    const QColor tile = tileColor(look.isSelected, settings.boxes, label);
    if (tile.alpha() > 0)
        painter.fillPath(roundedRect(cell, kCornerRadius), tile);

    // The picture, or the placeholder, and its badges.
    if (!picture.isNull()) {
        painter.drawPixmap(g.picture, picture, QRectF(picture.rect()));
    } else if (look.unreadable) {
        drawUnreadable(painter, g.picture);
    } else if (look.spinnerAngle >= 0) {
        // A negative angle leaves the frame empty. ThumbCellDelegate uses that to keep the turning
        // arc out of its stored cell.
        drawSpinner(painter, g.picture, look.spinnerAngle);
    }
    // Laid out on the picture's rectangle, not on the box, so the badges follow the picture's real
    // edges. toolTipAt() repeats this call with the same arguments to find them again.
    ThumbBadges::paint(painter, ThumbBadges::layout(photo, g.picture, look.isSelected, look.sent));

    // The caption lines.
    if (!captions.isEmpty()) {
        const QFont captionFont = font(QGuiApplication::font(), settings.infoFont, QFont::Normal);
        painter.setFont(captionFont);
        // Bounded by both counts, as the geometry has reserved height for g.lines lines only.
        for (qsizetype i = 0; i < captions.size() && i < g.lines; ++i) {
            painter.setPen(white(i == 0 && settings.firstBright ? 0.8 : 0.5));
            drawCaption(painter, g.captionLine(int(i)), captions.at(i), captionFont);
        }
    }

    // The colour-label strip: transparent without a label, but it keeps its place.
    if (label != ColorClass::none) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(labelColor(label));
        painter.drawRoundedRect(g.strip, g.strip.height() / 2, g.strip.height() / 2);
    }

    // The name row.
    const QFont nameFont = font(QGuiApplication::font(), kNameFont, QFont::Normal);
    painter.setFont(nameFont);
    const NameRow row = nameRow(g, photo, settings, look, nameFont);
    const int align = Qt::AlignLeft | Qt::AlignVCenter;
    if (!row.name.isEmpty() || !row.prefix.isEmpty()) {
        QRectF rest = row.nameRect;
        if (!row.prefix.isEmpty()) {
            painter.setPen(white(0.45));
            painter.drawText(rest, align, row.prefix);
            // The name starts where the prefix ends, measured with the font it was drawn in; the
            // right edge of the rectangle stays.
            rest.setLeft(rest.left() + QFontMetricsF(nameFont).horizontalAdvance(row.prefix));
        }
        painter.setPen(white(0.85));
        painter.drawText(rest, align, row.name);
    }
    if (row.suffix) {
        painter.setPen(white(0.5));
        painter.drawText(row.suffixRect, align, *row.suffix);
    }
    if (!row.stars.isEmpty()) {
        painter.setPen(starColor());
        painter.drawText(row.starsRect, align, row.stars);
    }

    // The selection frame, stroked inside the tile's edge, with a glow for the current photo.
    if (look.isSelected) {
        const double width = look.isCurrent ? 3.5 : 2;
        if (look.isCurrent) {
            // The rings lie over each other, so the glow is strongest at the edge: ring 1 is 6
            // wide at opacity 0.165, ring 4 is 13.5 wide at about 0.04. Centred on the cell's
            // edge, the widest reaches 6.75 beyond the cell, so whoever paints into a pixmap needs
            // at least that much room around it.
            for (int ring = 1; ring <= 4; ++ring) {
                painter.setPen(QPen(
                    withOpacity(accentColor(), 0.75 * 0.22 * (5 - ring) / 4), width + 2.5 * ring));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(cell, kCornerRadius, kCornerRadius);
            }
        }
        painter.setPen(QPen(accentColor(), width));
        painter.setBrush(Qt::NoBrush);
        // Moving in by half the pen's width puts the frame's outer edge on the cell's edge. The
        // radius shrinks by the same amount to keep the corners parallel: 6 - 1.75 = 4.25 for the
        // current photo.
        const QRectF inside = cell.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.drawRoundedRect(inside, kCornerRadius - width / 2, kCornerRadius - width / 2);
    }
    painter.restore();
}

void ThumbCell::paintSpinner(QPainter &painter, const QRectF &frame, int angle)
{
    drawSpinner(painter, frame, angle);
}

QString ThumbCell::toolTipAt(QPointF point, const Geometry &g, const Photo &photo,
    const Settings &settings, const Look &look)
{
    // Later badges lie above earlier ones.
    const QList<ThumbBadge> badges
        = ThumbBadges::layout(photo, g.picture, look.isSelected, look.sent);
    for (auto badge = badges.crbegin(); badge != badges.crend(); ++badge) {
        if (badge->rect.contains(point))
            return badge->toolTip;
    }
    // Comes after the badges, which are drawn over the sign.
    if (look.unreadable && g.picture.contains(point))
        return unreadableText();
    if (!g.nameRow.contains(point))
        return {};
    // Lays the row out again, with the same font as paint(), instead of keeping rectangles from
    // the last drawing.
    const NameRow row = nameRow(
        g, photo, settings, look, font(QGuiApplication::font(), kNameFont, QFont::Normal));
    if (row.suffix && row.suffixRect.contains(point))
        return pairToolTip(photo.badge());
    // In the folder view nameToolTip is empty, so the name has no tooltip there.
    if (!row.nameToolTip.isEmpty() && row.nameRect.contains(point))
        return row.nameToolTip;
    return {};
}
