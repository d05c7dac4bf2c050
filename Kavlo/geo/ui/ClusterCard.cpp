/*
 * Shows the photos of a map cluster in a floating card: a header with count, place and actions
 * above a row of thumbnails that scrolls sideways. The sheet owns the state; the card's buttons
 * call into it, and its changed signal brings the card back to refresh(), which redraws from
 * clusterPhotos. The place name arrives later from a background task, so coordinates stand in
 * until then. A key made from the rounded centre ties each answer to the place it was asked for.
 */
#include "geo/ui/ClusterCard.h"

#include "geo/GeoCoordinate.h"
#include "geo/GeoSheet.h"
#include "geo/PlaceNamer.h"
#include "geo/ui/GeoThumbs.h"
#include "geo/ui/StripThumb.h"
#include "model/BackgroundTask.h"
#include "model/Photo.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace {

constexpr QSize kThumb(104, 78);
constexpr int kGap = 6;

// The row of thumbnails, painted; a click picks the photo under it.
class ThumbRow : public QWidget
{
public:
    ThumbRow(GeoSheet &sheet, GeoThumbs &thumbs, const QList<std::shared_ptr<Photo>> &photos,
        QWidget *parent)
        : QWidget(parent)
        , m_sheet(sheet)
        , m_thumbs(thumbs)
        , m_photos(photos.mid(0, ClusterCard::kMaxThumbs))
    {
        // The gaps lie between the thumbnails: none after the last.
        const int count = int(m_photos.size());
        // Three photos take 3 × 104 + 2 × 6 = 324 pixels. The size is fixed because the list never
        // changes; other photos get a new row.
        setFixedSize(count * kThumb.width() + std::max(0, count - 1) * kGap, kThumb.height());
        // An image may not be there yet at the first painting, so each arrival repaints the row.
        connect(&thumbs, &GeoThumbs::arrived, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < m_photos.size(); ++i) {
            const QRectF box(i * (kThumb.width() + kGap), 0, kThumb.width(), kThumb.height());
            // Skips thumbnails outside the exposed area, so their images are not even asked for.
            if (!event->rect().intersects(box.toAlignedRect()))
                continue;
            StripThumb::paintSmallThumb(painter, box, m_thumbs.image(m_photos[i]));
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Pressing another button forgets a left press under way, and its release then picks
        // nothing.
        m_pressed = event->button() == Qt::LeftButton ? thumbAt(event->position().toPoint()) : -1;
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A click picks the thumbnail it began and ended on; the gaps pick nothing.
        const int pressed = std::exchange(m_pressed, -1);
        if (event->button() == Qt::LeftButton && pressed >= 0
            && thumbAt(event->position().toPoint()) == pressed)
            m_sheet.pickInCluster(m_photos[pressed]);
    }
    bool event(QEvent *event) override
    {
        // Each thumbnail names its photo; the gaps between them name nothing.
        if (event->type() == QEvent::ToolTip) {
            const auto *help = static_cast<QHelpEvent *>(event);
            if (const int index = thumbAt(help->pos()); index >= 0)
                QToolTip::showText(
                    help->globalPos(), PlainText::toolTip(m_photos[index]->name()), this);
            else
                QToolTip::hideText();
            // Handled over the gaps too, so that the base class does not show a tooltip there.
            return true;
        }
        return QWidget::event(event);
    }

private:
    // The index of the thumbnail under `at`; -1 over a gap or past the last.
    int thumbAt(QPoint at) const
    {
        // The step is 110 pixels: x = 107 leaves a rest of 107, beyond the 104 of a thumbnail, so
        // it is a gap; x = 115 leaves 5 and is index 1. Negative x is refused first, since
        // division rounds towards zero and would put it on the first thumbnail.
        const int step = kThumb.width() + kGap;
        if (at.x() < 0 || at.y() < 0 || at.y() >= kThumb.height()
            || at.x() % step >= kThumb.width())
            return -1;
        const int index = at.x() / step;
        return index < m_photos.size() ? index : -1;
    }

    // Held by reference, so the sheet and the thumbnails must outlive the row.
    GeoSheet &m_sheet;
    GeoThumbs &m_thumbs;
    // A copy, cut to kMaxThumbs: indices from thumbAt stay valid for it whatever happens to the
    // sheet's own list.
    QList<std::shared_ptr<Photo>> m_photos;
    int m_pressed = -1; // the thumbnail a left press began on
};

// The row scrolls sideways under the upright wheel too, the only one a plain mouse has.
class ThumbScroll : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // The bar takes the event as its own and scrolls by it, although the scroll area never
        // shows it.
        QCoreApplication::sendEvent(horizontalScrollBar(), event);
    }
};

} // namespace

ClusterCard::ClusterCard(GeoSheet &sheet, GeoThumbs &thumbs, QWidget *parent)
    : QFrame(parent)
    , m_sheet(sheet)
    , m_thumbs(thumbs)
{
    setObjectName(QStringLiteral("clusterCard"));
    setStyleSheet(QStringLiteral(
        "#clusterCard { background: rgba(28,28,28,247); border: 1px solid rgba(255,255,255,26);"
        " border-radius: 12px; }"));
    // The card floats over the map: black at 35 %, 10 points of blur, 3 points down.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 89));
    // The widget takes ownership of the effect.
    setGraphicsEffect(shadow);
    // The card covers the map: its clicks, drags and wheel stay with it, away from the map below.
    setAttribute(Qt::WA_NoMousePropagation);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_title = new QLabel(this);
    QFont font = m_title->font();
    font.setPointSizeF(14);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    // The place and the camera GPS line give way first when the header is short of room: they
    // shorten, the buttons keep their words.
    m_place = new ElidedLabel(this);
    m_place->setObjectName(QStringLiteral("clusterPlace"));
    setTextColor(m_place, secondaryTextColor());
    // The camera GPS line: the lock, then the words, small and grey.
    m_lockedRow = new QWidget(this);
    auto *lockedLayout = new QHBoxLayout(m_lockedRow);
    lockedLayout->setContentsMargins(0, 0, 0, 0);
    lockedLayout->setSpacing(3);
    auto *lock = new QLabel(m_lockedRow);
    lock->setObjectName(QStringLiteral("clusterLockSymbol"));
    lock->setPixmap(Symbol::pixmap(QStringLiteral("lock.fill"), secondaryTextColor(),
        SymbolDrawing::pixels(11), devicePixelRatioF()));
    m_locked = new ElidedLabel(m_lockedRow);
    m_locked->setObjectName(QStringLiteral("clusterLocked"));
    QFont small = m_locked->font();
    small.setPointSizeF(11);
    m_locked->setFont(small);
    setTextColor(m_locked, secondaryTextColor());
    lockedLayout->addWidget(lock);
    lockedLayout->addWidget(m_locked);
    header->addWidget(m_title);
    header->addWidget(m_place);
    header->addWidget(m_lockedRow);
    // Takes the spare width, which keeps the buttons at the right edge.
    header->addStretch(1);
    auto *zoom = new QPushButton(QStringLiteral("Acercar"), this);
    auto *inStrip = new QPushButton(QStringLiteral("Seleccionar en la tira"), this);
    auto *inKavlo = new QPushButton(QStringLiteral("Seleccionar en Kavlo"), this);
    DialogButtons::prominent(*inKavlo);
    auto *close = new QToolButton(this);
    close->setIcon(Symbol::icon(QStringLiteral("xmark"), QColor(200, 200, 200), 14));
    close->setAutoRaise(true);
    header->addWidget(zoom);
    header->addWidget(inStrip);
    header->addWidget(inKavlo);
    header->addWidget(close);
    column->addLayout(header);
    m_scroll = new ThumbScroll(this);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // As high as a thumbnail, so there is nothing to scroll vertically.
    m_scroll->setFixedHeight(kThumb.height());
    m_scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    column->addWidget(m_scroll);

    // The photos are read from the sheet at the click, not captured here, so the button acts on
    // the cluster open at that moment.
    connect(
        zoom, &QPushButton::clicked, this, [this] { m_sheet.zoomToPhotos(m_sheet.clusterPhotos); });
    connect(inStrip, &QPushButton::clicked, &sheet, &GeoSheet::selectClusterInStrip);
    connect(inKavlo, &QPushButton::clicked, this,
        [this] { m_sheet.selectInMainWindow(m_sheet.clusterPhotos); });
    connect(close, &QToolButton::clicked, &sheet, &GeoSheet::closeCluster);
    // Runs at every change of the sheet, related to the cluster or not; refresh() therefore
    // compares before it starts a lookup or rebuilds the row.
    connect(&sheet, &GeoSheet::changed, this, &ClusterCard::refresh);
    // The signal tells only of later changes; this call shows the state the sheet is already in,
    // or hides the card.
    refresh();
}

QString ClusterCard::title(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 imagen")
                      : QString::number(count) + QStringLiteral(" imágenes");
}

// Two locked of five read "2 con GPS de la cámara"; when all are locked the number is left out.
// With none locked the text is still set, but refresh() hides its row.
QString ClusterCard::lockedText(qsizetype locked, qsizetype count)
{
    return locked == count ? QStringLiteral("GPS de la cámara")
                           : QString::number(locked) + QStringLiteral(" con GPS de la cámara");
}

// The mean of the positions known. Photos without one count neither in the sum nor in the divisor:
// latitudes 40 and 42 plus an unplaced photo give 41. With no position at all there is no centre,
// which also avoids dividing by zero.
std::optional<GeoCoordinate> ClusterCard::center(const QList<std::shared_ptr<Photo>> &photos)
{
    double lat = 0;
    double lon = 0;
    int n = 0;
    for (const auto &photo : photos) {
        if (const auto at = GeoSheet::photoCoordinate(*photo)) {
            lat += at->lat;
            lon += at->lon;
            ++n;
        }
    }
    if (n == 0)
        return std::nullopt;
    return GeoCoordinate { lat / n, lon / n };
}

QString ClusterCard::coordinateText(const GeoCoordinate &c)
{
    // Five decimals of a degree of latitude are about one metre.
    return fixedDecimals(c.lat, 5) + QStringLiteral(", ") + fixedDecimals(c.lon, 5);
}

QString ClusterCard::lookupKey(const GeoCoordinate &c)
{
    // Three decimals, about 110 m of latitude, the same fineness at which PlaceNamer keeps its
    // answers. Centres at 40.41681 and 40.41684 share a key, so a tiny shift of the centre does
    // not start a new lookup.
    return fixedDecimals(c.lat, 3) + u',' + fixedDecimals(c.lon, 3);
}

QString ClusterCard::placeLine() const
{
    return m_place->text();
}

void ClusterCard::refresh()
{
    // A reference to the sheet's live list, not a copy.
    const auto &photos = m_sheet.clusterPhotos;
    setVisible(!photos.isEmpty());
    if (photos.isEmpty()) {
        // The card is gone: opened again, even on the same place, it asks for the name anew.
        m_photos.clear();
        m_key.clear();
        m_placeName.reset();
        return;
    }
    m_title->setText(title(photos.size()));
    qsizetype locked = 0;
    // Each locked photo adds one, as true converts to 1.
    for (const auto &photo : photos)
        locked += GeoSheet::isLocked(*photo);
    m_lockedRow->setVisible(locked > 0);
    m_locked->setText(lockedText(locked, photos.size()));
    const auto centre = center(photos);
    const QString key = centre ? lookupKey(*centre) : QString();
    // The old name goes at once, so it never stands over a new place. The key is set before
    // lookUp(), which copies it to recognise its answer. Without a centre the key is empty and
    // nothing is asked.
    if (key != m_key) {
        m_key = key;
        m_placeName.reset();
        if (centre)
            lookUp(*centre);
    }
    m_place->setText(m_placeName ? *m_placeName : centre ? coordinateText(*centre) : QString());
    // Coordinates in digits of one width, a place name in the card's own font.
    m_place->setFont(m_placeName ? font() : EqualDigits::font(font()));
    // Rebuilding only for other photos keeps the scroll position, and a press under way, when a
    // refresh merely brings the name. The full list is compared, since the row cuts its own copy.
    if (photos != m_photos) {
        m_photos = photos;
        m_row = new ThumbRow(m_sheet, m_thumbs, photos, m_scroll);
        m_scroll->setWidget(m_row); // the old row goes with it
    }
}

void ClusterCard::lookUp(const GeoCoordinate &at)
{
    // The key of this request, kept to compare with m_key when the answer comes.
    const QString key = m_key;
    // The name is fetched in the task because that call blocks. The false refuses an answer
    // remembered for the wider two-decimal cell, which might name a neighbouring place.
    BackgroundTask::run(
        this, BackgroundTask::utility(),
        [at] { return PlaceNamer::shared().name(at.lat, at.lon, false); },
        [this, key](const std::optional<PlaceName> &place) {
            // Drops an answer that comes after the card moved to another place or closed. A lookup
            // without a name leaves the coordinates standing and is not repeated while the key
            // stays the same.
            if (key != m_key || !place)
                return;
            const QString joined
                = joinPlaceParts({ place->sublocation, place->city, place->state, place->country });
            // A place whose parts are all missing or blank joins to nothing; the coordinates then
            // stay.
            if (!joined.isEmpty())
                m_placeName = joined;
            // Safe from looping: the key is unchanged, so this pass starts no lookup and only
            // swaps the text and its font.
            refresh();
        });
}
