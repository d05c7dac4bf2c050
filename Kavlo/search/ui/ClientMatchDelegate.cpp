/*
 * Paints the rows of a list whose model is a ClientSelection and turns clicks on their checkboxes
 * into changes of that model. Painting goes from left to right with a running x, but the names and
 * the badge are measured before any chip is drawn, because they share what the fixed pieces leave.
 * Thumbnails are only looked up in the memory cache, so a photo without one is drawn as its name
 * alone until a later repaint finds it. Painting and clicking take the checkbox's place from the
 * same function, which keeps them in step.
 */
#include "search/ui/ClientMatchDelegate.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "search/ClientSelection.h"
#include "views/common/ControlColors.h"
#include "views/common/Symbol.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const QColor orange = SystemColors::orange();
const QColor red = SystemColors::red();
constexpr int padding = 12;
constexpr int spacing = 12;
constexpr int tokenWidth = 110;
const QSize chipThumb(30, 22);

QFont sizedFont(QFont font, qreal points, QFont::Weight weight, bool monospaced)
{
    font.setPointSizeF(points);
    font.setWeight(weight);
    // Only the families are replaced, so the size and weight set above stay.
    if (monospaced)
        font.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    return font;
}

// The width a text takes, rounded up: what the shortening of texts measures them by.
int textWidth(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// Draws text vertically centred from x and returns the x after it.
int drawText(QPainter &painter, int x, const QRect &row, const QString &text, const QFont &font,
    const QColor &color)
{
    painter.setFont(font);
    painter.setPen(color);
    const int width = QFontMetrics(font).horizontalAdvance(text);
    // The rectangle is one point wider than the measured text, while the x returned leaves that
    // point out.
    painter.drawText(QRect(x, row.top(), width + 1, row.height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    return x + width;
}

} // namespace

ClientMatchDelegate::ClientMatchDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

QRect ClientMatchDelegate::checkBoxRect(const QRect &row)
{
    // In a row 36 high starting at 0 the centre is 17, so the box covers 10 to 24.
    return QRect(row.left() + padding, row.center().y() - 7, 15, 15);
}

double ClientMatchDelegate::rowOpacity(const ClientMatch &match)
{
    // A match without photos keeps full opacity whether or not it is included.
    return !match.include && !match.photos.isEmpty() ? 0.5 : 1.0;
}

QString ClientMatchDelegate::moreText(const ClientMatch &match)
{
    if (match.photos.size() <= maxChips)
        return {};
    // Six photos give "+2", as four have chips.
    return QStringLiteral("+%1").arg(match.photos.size() - maxChips);
}

QImage ClientMatchDelegate::chipImage(const Photo &photo)
{
    return ImageBox::rotatedImage(
        ImagePipeline::shared().thumbCache().peek(ImagePipeline::thumbKey(photo)), photo);
}

QList<int> ClientMatchDelegate::fittedWidths(const QList<int> &widths, int room)
{
    QList<int> fitted = widths;
    // Holds positions rather than widths, so the sorting below does not disturb the order of the
    // result.
    QList<qsizetype> open(widths.size());
    std::iota(open.begin(), open.end(), 0);
    // A negative room counts as none; every name wider than 0 then gets 0, which paint() raises to
    // its floor.
    room = std::max(room, 0);
    // The narrowest names keep their widths while they are within an equal share of what is left.
    std::ranges::stable_sort(open, {}, [&widths](qsizetype i) { return widths.at(i); });
    for (qsizetype k = 0; k < open.size(); ++k) {
        // For widths 40, 100, 90 and a room of 180, the share is first 60: 40 fits and leaves 140.
        // The next share is 70, which 90 exceeds, so the result is 40, 70, 70. The division rounds
        // down, so the widths never add up to more than the room.
        const int share = room / int(open.size() - k);
        const qsizetype i = open.at(k);
        if (widths.at(i) > share) {
            // The names from here on are at least as wide as this one, so they all exceed the
            // share.
            for (qsizetype j = k; j < open.size(); ++j)
                fitted[open.at(j)] = share;
            break;
        }
        room -= widths.at(i);
    }
    return fitted;
}

void ClientMatchDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view has to use the selection directly: through a proxy model this cast gives null and
    // the row stays blank.
    const auto *selection = qobject_cast<const ClientSelection *>(index.model());
    if (!selection || index.row() >= selection->matches().size())
        return;
    const ClientMatch &match = selection->matches().at(index.row());
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);

    // The divider under the row at 40 %.
    painter->setPen(withOpacity(QColor(255, 255, 255, 26), 0.4));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    // Set after the divider is drawn, so that a dimmed row keeps its divider at the usual
    // strength.
    painter->setOpacity(rowOpacity(match));

    QStyleOptionButton box;
    box.rect = checkBoxRect(row);
    box.state = (match.include ? QStyle::State_On : QStyle::State_Off)
        | (match.photos.isEmpty() ? QStyle::State_None : QStyle::State_Enabled);
    box.palette = option.palette;
    // The state flag alone does not change the palette, so its group is switched as well.
    if (match.photos.isEmpty())
        box.palette.setCurrentColorGroup(QPalette::Disabled);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);

    // QRect::right() is the last point inside, hence the 1. In a row starting at 0 the token
    // begins at 39, the arrow at 161 and the rest at 186.
    int x = box.rect.right() + 1 + spacing;
    const QFont tokenFont = sizedFont(option.font, 13, QFont::DemiBold, true);
    painter->setFont(tokenFont);
    painter->setPen(option.palette.color(QPalette::WindowText));
    painter->drawText(QRect(x, row.top(), tokenWidth, row.height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        QFontMetrics(tokenFont).elidedText(match.token, Qt::ElideRight, tokenWidth));
    // Moves on by the full width whatever the token's length, so the arrows stand in one column.
    x += tokenWidth + spacing;

    const QPixmap arrow = Symbol::pixmap(QStringLiteral("arrow.right"), tertiaryTextColor(), 13,
        painter->device()->devicePixelRatioF());
    painter->drawPixmap(x, row.center().y() - 6, arrow);
    x += 13 + spacing;

    const QFont body = sizedFont(option.font, 12.5, QFont::Normal, false);
    if (match.photos.isEmpty()) {
        drawText(*painter, x, row,
            QFontMetrics(body).elidedText(QStringLiteral("No hay ninguna imagen con ese número"),
                Qt::ElideRight, row.right() + 1 - padding - x),
            body, withOpacity(red, 0.9));
        // This early way out has to undo the save() above as well.
        painter->restore();
        return;
    }
    const QFont nameFont = sizedFont(option.font, 12, QFont::Normal, true);
    const QFontMetrics nameMetrics(nameFont);
    const qsizetype chips = std::min<qsizetype>(match.photos.size(), maxChips);
    QList<QImage> images;
    QList<int> nameWidths;
    QList<int> nameFloors; // a name keeps at least its last characters, where its number is
    int fixed = 0; // everything after the arrow but the names and the badge
    for (qsizetype i = 0; i < chips; ++i) {
        const Photo &photo = *match.photos.at(i);
        images.append(chipImage(photo));
        nameWidths.append(textWidth(nameFont, photo.name()));
        // For "DSC_0533.NEF" the floor is the width of "…0533.NEF"; a name narrower than its own
        // floor text keeps its whole width.
        nameFloors.append(std::min(
            nameWidths.last(), textWidth(nameFont, QStringLiteral("…") + photo.name().right(8))));
        // A chip takes 43 points besides its name with a thumbnail, 8 without; the drawing loop
        // below has to advance by the same amounts.
        fixed += (images.last().isNull() ? 0 : chipThumb.width() + 5) + 8;
    }
    const QString more = moreText(match);
    if (!more.isEmpty())
        fixed += QFontMetrics(body).horizontalAdvance(more) + 8;
    const QFont badgeFont = sizedFont(option.font, 11, QFont::DemiBold, false);
    const QFontMetrics badgeMetrics(badgeFont);
    const bool several = match.photos.size() > 1;
    // The last chip already leaves 8 points, so this adds the 4 missing to the usual spacing.
    if (several)
        fixed += spacing - 8;
    const int room = row.right() + 1 - padding - x - fixed;
    QString badge = several ? QStringLiteral("varias con ese número") : QString();
    // The names are first fitted as if the badge were whole; its 12 extra points are the 6 on each
    // side of its text.
    nameWidths = fittedWidths(nameWidths, room - (several ? textWidth(badgeFont, badge) + 12 : 0));
    for (qsizetype i = 0; i < chips; ++i)
        nameWidths[i] = std::max(nameWidths.at(i), nameFloors.at(i));
    // Names at their floor leave the badge what is left, shortened at its end.
    const int badgeRoom = room - std::accumulate(nameWidths.begin(), nameWidths.end(), 0) - 12;
    badge = badgeMetrics.elidedText(badge, Qt::ElideRight, std::max(badgeRoom, 0));
    const int badgeWidth = textWidth(badgeFont, badge) + 12;

    for (qsizetype i = 0; i < chips; ++i) {
        const QImage &image = images.at(i);
        if (!image.isNull()) {
            const QRectF frame(x, row.center().y() - chipThumb.height() / 2.0, chipThumb.width(),
                chipThumb.height());
            QPainterPath clip;
            clip.addRoundedRect(frame, 3, 3);
            // A second save() confines the clip to the thumbnail; the name after it would
            // otherwise be cut away.
            painter->save();
            painter->setClipPath(clip);
            // Fills the frame and lets the clip cut the excess: an image of 300 by 200 becomes 33
            // by 22 in the frame of 30 by 22, losing 1.5 points at each side.
            const QSizeF filled
                = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
            painter->drawImage(
                QRectF(frame.center() - QPointF(filled.width(), filled.height()) / 2, filled),
                image);
            painter->restore();
            x += chipThumb.width() + 5;
        }
        const QString name = match.photos.at(i)->name();
        drawText(*painter, x, row, nameMetrics.elidedText(name, Qt::ElideLeft, nameWidths.at(i)),
            nameFont, option.palette.color(QPalette::WindowText));
        x += nameWidths.at(i) + 8;
    }
    if (!more.isEmpty())
        x = drawText(*painter, x, row, more, body, secondaryTextColor()) + 8;
    // The badge's text is empty when no room was left for it, and then no capsule is drawn.
    if (several && !badge.isEmpty()) {
        x += spacing - 8;
        const QRectF capsule(x, row.center().y() - badgeMetrics.height() / 2.0 - 2, badgeWidth,
            badgeMetrics.height() + 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(orange, 0.15));
        painter->drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        drawText(*painter, x + 6, row, badge, badgeFont, orange);
    }
    painter->restore();
}

QSize ClientMatchDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index);
    return QSize(option.rect.width(), rowHeight);
}

bool ClientMatchDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress
        && event->type() != QEvent::MouseButtonDblClick) {
        return false;
    }
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Four points more on each side make the target 23 by 23 around a box of 15.
    const QRect target = checkBoxRect(option.rect).adjusted(-4, -4, 4, 4);
    if (mouse->button() != Qt::LeftButton || !target.contains(mouse->position().toPoint()))
        return false;
    // Only the release changes the match. Presses and double clicks on the box are taken without
    // effect, so one click toggles once.
    if (event->type() == QEvent::MouseButtonRelease
        && (model->flags(index) & Qt::ItemIsUserCheckable)) {
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return true;
}
