/*
 * Draws a clickable row for a cluster of photos: the first photo's thumbnail, a title, the count
 * and a chevron. setCluster() supplies the data; once the row is visible, lookUp() asks for the
 * place's name in the background, and the title shows the coordinate until one arrives. Thumbnails
 * come from the shared GeoThumbs, whose signal brings a repaint. Showing, hiding and changing the
 * cluster together decide when a name is asked for, with m_lookedUp holding the id already asked
 * about.
 */
#include "geo/ui/SpotRow.h"

#include "geo/GeoCoordinate.h"
#include "geo/PlaceNamer.h"
#include "geo/ui/GeoThumbs.h"
#include "geo/ui/StripThumb.h"
#include "model/BackgroundTask.h"
#include "model/Photo.h"
#include "views/common/ControlColors.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// The sizes and positions below follow from this, so a change here moves the text and the row's
// height too.
constexpr QSize kThumb { 44, 33 };

} // namespace

SpotRow::SpotRow(GeoThumbs &thumbs, QWidget *parent)
    : QAbstractButton(parent)
    , m_thumbs(thumbs)
{
    setCursor(Qt::PointingHandCursor);
    // Narrower than it asks for, its texts shorten themselves.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    // The signal tells of thumbnails for other rows as well, so only the id of this row's first
    // photo leads to a repaint.
    connect(&m_thumbs, &GeoThumbs::arrived, this, [this](const QUuid &id) {
        if (!m_cluster.photos.isEmpty() && m_cluster.photos.first()->id() == id)
            update();
    });
}

// Four decimals, about 11 metres in latitude.
QString SpotRow::coordinateText(GeoCoordinate coordinate)
{
    return fixedDecimals(coordinate.lat, 4) + QStringLiteral(", ")
        + fixedDecimals(coordinate.lon, 4);
}

QString SpotRow::countText(qsizetype photos)
{
    return photos == 1 ? QStringLiteral("1 imagen")
                       : QString::number(photos) + QStringLiteral(" imágenes");
}

// The ids are compared before the old cluster is overwritten. A hidden row does not look up its
// name here, as showEvent() will; the repaint comes even with the same id, because the photos may
// have changed.
void SpotRow::setCluster(const GeoCluster &cluster)
{
    const bool moved = cluster.id != m_cluster.id;
    m_cluster = cluster;
    if (moved && isVisible())
        lookUp();
    update();
}

QString SpotRow::title() const
{
    return m_name.value_or(coordinateText(m_cluster.coord));
}

QString SpotRow::countLine() const
{
    return countText(m_cluster.photos.size());
}

QFont SpotRow::countFont() const
{
    return captionFont(font());
}

void SpotRow::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    lookUp();
}

void SpotRow::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    // Each time the row comes on screen again its spot's name is asked for again: a lookup
    // that found none (offline, say) gets another chance, and a name found before comes from
    // the namer's memory.
    m_lookedUp.clear();
}

// Does nothing for a cluster without an id or one already asked about, so being called from both
// setCluster() and showEvent() does not start the same lookup twice.
void SpotRow::lookUp()
{
    if (m_cluster.id.isEmpty() || m_lookedUp == m_cluster.id)
        return;
    // Set before the task starts, so that a second call during the wait stops at the test above.
    m_lookedUp = m_cluster.id;
    // Copied so that the background work uses its own value and never touches the widget.
    const GeoCoordinate at = m_cluster.coord;
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [at] { return PlaceNamer::shared().name(at.lat, at.lon, false); },
        [this](const std::optional<PlaceName> &place) {
            // No place, or one with neither part filled in, leaves the title as it was.
            if (!place)
                return;
            const QString joined = joinPlaceParts({ place->sublocation, place->city });
            if (joined.isEmpty())
                return;
            m_name = joined;
            update();
        });
}

// The thumbnail with 5 pixels above and below: 33 + 10 = 43.
QSize SpotRow::sizeHint() const
{
    return { 300, kThumb.height() + 10 };
}

QSize SpotRow::minimumSizeHint() const
{
    // The picture, the chevron and room for a few letters.
    return { kThumb.width() + kTextGap + fontMetrics().horizontalAdvance(QStringLiteral("Abc…"))
            + kChevronGap + chevronRect().width(),
        sizeHint().height() };
}

QRect SpotRow::thumbRect() const
{
    return { QPoint(0, (height() - kThumb.height()) / 2), kThumb };
}

// A square sized by the count's font and set against the right edge. Its width does not depend on
// the row's, which lets minimumSizeHint() use it.
QRect SpotRow::chevronRect() const
{
    const int side = SymbolDrawing::pixels(countFont().pointSizeF());
    return { QPoint(width() - side, (height() - side) / 2), QSize(side, side) };
}

bool SpotRow::event(QEvent *event)
{
    // The first photo's name over its thumbnail only.
    if (event->type() == QEvent::ToolTip) {
        // Qt sends tooltip events as QHelpEvent, so the cast holds. Returning true keeps the base
        // class from handling the tip as well.
        const auto *help = static_cast<QHelpEvent *>(event);
        if (!m_cluster.photos.isEmpty() && thumbRect().contains(help->pos()))
            QToolTip::showText(
                help->globalPos(), PlainText::toolTip(m_cluster.photos.first()->name()), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractButton::event(event);
}

void SpotRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect();
    const QRect thumbRect = this->thumbRect();
    // An empty cluster drops the old picture, which would otherwise stay on show for photos that
    // are gone.
    if (m_cluster.photos.isEmpty())
        m_picture = QImage();
    else
        m_thumbs.follow(m_cluster.photos.first(), m_picture);
    StripThumb::paintSmallThumb(painter, QRectF(thumbRect), &m_picture);

    // QRect::right() is the last pixel inside, 43 for a thumbnail 44 wide, so the text starts at
    // 43 plus the gap.
    const int textLeft = thumbRect.right() + kTextGap;
    const QRect chevron = chevronRect();
    const int textWidth = chevron.left() - kChevronGap - textLeft;
    QFont titleFont = font();
    const QFont caption = countFont();
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics captionMetrics(caption);
    // Both lines and the 1 pixel between them are centred as one block.
    const int block = titleMetrics.height() + 1 + captionMetrics.height();
    int y = (area.height() - block) / 2;
    painter.setFont(titleFont);
    painter.setPen(palette().color(QPalette::WindowText));
    // The title is cut at its end to fit between thumbnail and chevron; the count below is drawn
    // whole.
    painter.drawText(QRect(textLeft, y, textWidth, titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(title(), Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 1;
    painter.setFont(caption);
    painter.setPen(secondaryTextColor());
    painter.drawText(QRect(textLeft, y, textWidth, captionMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, countLine());
    painter.drawPixmap(chevron.topLeft(),
        Symbol::pixmap(QStringLiteral("chevron.right"), tertiaryTextColor(), chevron.width()));
}
