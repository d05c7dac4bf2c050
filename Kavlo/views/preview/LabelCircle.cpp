/*
 * Paints a photo's label number and stars as a disc above a pill, and sizes the widget to fit
 * them. Each change of photo, mark or size goes through follow, which resizes to sizeHint and
 * repaints. sizeHint, discRect and pillRect work out the same stack separately from m_size, so a
 * change to how the parts stack must be made in all three. A null photo, or one without marks,
 * asks for no height and paints nothing.
 */
#include "views/preview/LabelCircle.h"

#include "marks/ColorClass.h"
#include "model/Appearance.h"
#include "model/Photo.h"
#include "platform/colors/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPillPaddingX = 8;
constexpr double kPillPaddingY = 5;

// The stars are sized in pixels: at their size in points five of them run past the column the
// pill stands in.
QFont starFont(const QFont &base, double size)
{
    QFont font = base;
    // The size is rounded to whole pixels: 110 gives 22, and 50 gives the floor of 11 rather than
    // 10. pillSize measures with this font and paintEvent draws with it, so the stars fit the pill
    // only while both use it.
    font.setPixelSize(int(std::lround(LabelCircle::starPoints(size))));
    return font;
}

QString stars(int rating)
{
    return QString(std::max(0, rating), QChar(0x2605));
}

} // namespace

LabelCircle::LabelCircle(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(&Appearance::shared(), &Appearance::labelsChanged, this, qOverload<>(&QWidget::update));
}

double LabelCircle::columnWidth(double size)
{
    return std::max(60.0, size);
}

double LabelCircle::gap(double size)
{
    return size * 0.18;
}

double LabelCircle::numberPoints(double size)
{
    return size * 0.46;
}

double LabelCircle::starPoints(double size)
{
    return std::max(size * 0.2, 11.0);
}

void LabelCircle::setPhoto(const std::shared_ptr<Photo> &photo)
{
    if (photo == m_photo)
        return;
    // Without this, a change to the former photo would still resize and repaint the badge.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_photo = photo;
    if (m_photo) {
        m_connections << connect(
            m_photo.get(), &Photo::colorClassChanged, this, &LabelCircle::follow);
        m_connections << connect(m_photo.get(), &Photo::ratingChanged, this, &LabelCircle::follow);
    }
    follow();
}

void LabelCircle::setCircleSize(double size)
{
    if (size == m_size)
        return;
    m_size = size;
    follow();
}

void LabelCircle::follow()
{
    updateGeometry();
    resize(sizeHint());
    // This covers changes that keep the size, such as one label giving way to another, where
    // resize alone triggers no paint.
    update();
}

bool LabelCircle::showsDisc() const
{
    return m_photo && m_photo->colorClass() != ColorClass::none;
}

bool LabelCircle::showsPill() const
{
    return m_photo && m_photo->rating() > 0;
}

QSizeF LabelCircle::pillSize() const
{
    // A default QSizeF measures -1 by -1, not 0. sizeHint lets the column's width, at least 60,
    // win over it and adds the height only when the pill is shown.
    if (!showsPill())
        return {};
    const QFontMetricsF metrics(starFont(font(), m_size));
    return QSizeF(metrics.horizontalAdvance(stars(m_photo->rating())) + 2 * kPillPaddingX,
        metrics.height() + 2 * kPillPaddingY);
}

double LabelCircle::shadowRoom() const
{
    // The disc's shadow falls into the gap above the pill; a disc alone gets room for it on
    // both sides, so that the disc stays at the middle of the widget the preview centres.
    return showsDisc() && !showsPill() ? m_size * 0.23 : 0;
}

QRectF LabelCircle::discRect() const
{
    if (!showsDisc())
        return {};
    return QRectF((width() - m_size) / 2, shadowRoom(), m_size, m_size);
}

QRectF LabelCircle::pillRect() const
{
    if (!showsPill())
        return {};
    const QSizeF pill = pillSize();
    // No shadowRoom is added, since it is 0 whenever a pill is shown. At size 110 with a disc the
    // pill starts at 110 + 19.8 = 129.8.
    const double top = showsDisc() ? m_size + gap(m_size) : 0;
    return QRectF((width() - pill.width()) / 2, top, pill.width(), pill.height());
}

QSize LabelCircle::sizeHint() const
{
    double height = 0;
    if (showsDisc())
        height += m_size;
    if (showsPill())
        height += (showsDisc() ? gap(m_size) : 0) + pillSize().height();
    const double width = std::max(columnWidth(m_size), pillSize().width());
    // Rounding up keeps fractions from being cut. A lone disc of 110 has 25.3 of room above and
    // below, so its height of 160.6 becomes 161.
    return QSize(int(std::ceil(width)), int(std::ceil(height + 2 * shadowRoom())));
}

void LabelCircle::paintEvent(QPaintEvent *)
{
    if (!m_photo)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    if (showsDisc()) {
        const int label = ColorClasses::rawValue(m_photo->colorClass());
        const QColor colour = Appearance::shared().labelColor(label);
        const QRectF disc = discRect();
        // The disc's shadow: black at 45 %, blurred by a few fading rings, s × 0.05 down.
        const QPointF down(0, m_size * 0.05);
        // Each ring reaches past the disc by half its grow: the widest by 0.09 × size, or 0.14 ×
        // size at the bottom with the shift down, which stays inside the gap of 0.18 × size. From
        // the outside in the alphas are 0.045, 0.09, 0.135 and 0.18, and the rings overlap, so the
        // shadow darkens towards the disc.
        const double blur = m_size * 0.18;
        for (int ring = 4; ring >= 1; --ring) {
            const double grow = blur * ring / 4.0;
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(0, 0, 0, float(0.45 / 4 * (5 - ring) / 2.5)));
            painter.drawEllipse(
                disc.translated(down).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2));
        }
        QRadialGradient gradient(
            disc.left() + disc.width() * 0.35, disc.top() + disc.height() * 0.30, m_size * 0.7);
        QColor centre = colour;
        centre.setAlphaF(colour.alphaF() * 0.95f);
        gradient.setColorAt(0, centre);
        gradient.setColorAt(1, colour);
        painter.setBrush(gradient);
        // The pen is still NoPen from the rings, so the disc gets no outline.
        painter.drawEllipse(disc);

        QFont number = font();
        number.setPointSizeF(numberPoints(m_size));
        number.setWeight(QFont::DemiBold);
        painter.setFont(number);
        painter.setPen(QColor::fromRgbF(0, 0, 0, 0.25f));
        painter.drawText(disc.translated(0, 1), Qt::AlignCenter, QString::number(label));
        painter.setPen(Qt::white);
        painter.drawText(disc, Qt::AlignCenter, QString::number(label));
    }

    if (showsPill()) {
        const QRectF pill = pillRect();
        QPainterPath capsule;
        capsule.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.fillPath(capsule, QColor::fromRgbF(0, 0, 0, 0.55f));
        painter.setFont(starFont(font(), m_size));
        painter.setPen(SystemColors::yellow());
        painter.drawText(pill, Qt::AlignCenter, stars(m_photo->rating()));
    }
}
