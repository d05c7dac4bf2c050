/*
 * Lays the compared photos out side by side and keeps each pane's images, name line and outline up
 * to date. CompareView::rebuild matches the panes to the state's photos, fills them in compare
 * mode and empties them otherwise, then places them. A pane turns its photo into image loads whose
 * results come back on the main thread and end in refresh, which hands everything to the zoom
 * view. The zoom view answers through reportZoom, which may start the full image's load. Serial
 * numbers decide whether a late result still counts, so every change of photo, rotation or need
 * must raise them.
 */
#include "views/compare/CompareView.h"

#include "focus/FocusState.h"
#include "marks/ColorClass.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ZoomSyncGroup.h"
#include "platform/colors/SystemColors.h"
#include "platform/prefs/Preferences.h"
#include "settings/Palette.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/preview/PreviewSource.h"
#include "views/preview/PreviewView.h"
#include "zoom/ImagePixelSize.h"
#include "views/preview/ZoomImageView.h"

#include <QAbstractButton>
#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGap = 3;
constexpr int kInset = 10;
constexpr int kLinkGap = 8;
constexpr int kMinNameLine = 90; // the narrowest name line beside the link button
constexpr double kFullMargin = 1.05;
const QString kPreviewGray = QStringLiteral("previewGray");
const QString kCompareLinked = QStringLiteral("compareLinked");

QFont headerFont(bool bold)
{
    return SymbolDrawing::uiFont(12, bold ? QFont::DemiBold : QFont::Normal);
}

// Runs `then` with the future's image on the main thread, unless `context` is gone by then.
void whenReady(QObject *context, const QFuture<QImage> &future,
    const std::function<void(const QImage &)> &then)
{
    // The watcher is a child of the context and the connection is bound to it too, so deleting the
    // context ends both and `then` is not called.
    auto *watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then] {
        watcher->deleteLater();
        const QFuture<QImage> done = watcher->future();
        // A cancelled or empty future gives a null image, which the callers in this file take as
        // "nothing came".
        then(done.isValid() && done.resultCount() > 0 ? done.result() : QImage());
    });
    // Set after the connection, so that a future that finishes at once, or already has, is still
    // noticed.
    watcher->setFuture(future);
}

// The name line of a pane: the label's badge, the name and the stars on a dark capsule. It lets
// clicks through to the zoom view.
class CompareHeader final : public QWidget
{
public:
    explicit CompareHeader(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // `room` is the widest the capsule may be; a name too long for it ends in "…".
    void showPhoto(const Photo &photo, bool active, int room)
    {
        m_name = photo.name();
        m_label = ColorClasses::rawValue(photo.colorClass());
        m_rating = photo.rating();
        m_active = active;
        // The fields above come first because sizeHint measures from them. A negative room, in a
        // very narrow pane, gives a width of 0.
        resize(std::max(std::min(sizeHint().width(), room), 0), sizeHint().height());
        update();
    }
    const QString &name() const { return m_name; }
    // The name as drawn, shortened to the capsule's width.
    QString shownName() const
    {
        return QFontMetricsF(headerFont(m_active)).elidedText(m_name, Qt::ElideRight, nameRoom());
    }

    QSize sizeHint() const override
    {
        const QFontMetrics name(headerFont(m_active));
        // The badge has 4 pixels before it instead of the 10 a bare name gets. With a badge, a
        // 100-pixel name and 40 pixels of stars: 4 + 24 + 8 + 100 + 10, then 8 + 40, makes 194.
        int width = (m_label > 0 ? 4 + kBadge + kSpacing : kInset) + nameWidth(m_name) + kInset;
        if (m_rating > 0)
            width += kSpacing + starsWidth();
        // A badge of 24 gives a height of 32, leaving the same 4 pixels above and below it as at
        // its left.
        const int height = std::max(m_label > 0 ? kBadge : 0, name.height()) + 8;
        return QSize(width, height);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // This multiplies with the brush's own alpha: the capsule of an inactive pane ends at 0.85
        // × 0.5, about 0.43.
        painter.setOpacity(m_active ? 1.0 : 0.85);
        const QRectF box = rect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, m_active ? 0.7f : 0.5f));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        double x = kInset;
        if (m_label > 0) {
            const QRectF badge(4, (box.height() - kBadge) / 2, kBadge, kBadge);
            painter.setBrush(Appearance::shared().labelColor(m_label));
            painter.drawEllipse(badge);
            QFont number = headerFont(true);
            painter.setFont(number);
            painter.setPen(Qt::white);
            painter.drawText(badge, Qt::AlignCenter, QString::number(m_label));
            x = badge.right() + kSpacing;
        }
        painter.setPen(Qt::white);
        painter.setFont(headerFont(m_active));
        const QString name = shownName();
        // The stars follow the name as drawn, so a shortened name pulls them in with it.
        const int shownWidth = nameWidth(name);
        painter.drawText(QRectF(x, 0, shownWidth + 1, box.height()),
            Qt::AlignVCenter | Qt::TextSingleLine, name);
        if (m_rating > 0) {
            painter.setPen(SystemColors::yellow());
            painter.setFont(headerFont(false));
            painter.drawText(QRectF(x + shownWidth + kSpacing, 0, box.width(), box.height()),
                Qt::AlignVCenter, stars());
        }
    }

private:
    static constexpr int kBadge = 24;
    static constexpr int kSpacing = 8;

    QString stars() const { return QString(m_rating, QChar(0x2605)); }
    // Widths in whole pixels, rounded up: a name given the room it measures is never shortened
    // for a fraction of a pixel.
    int nameWidth(const QString &name) const
    {
        return int(std::ceil(QFontMetricsF(headerFont(m_active)).horizontalAdvance(name)));
    }
    int starsWidth() const
    {
        return int(std::ceil(QFontMetricsF(headerFont(false)).horizontalAdvance(stars())));
    }
    // What the capsule's width leaves for the name, after the badge, the stars and the padding.
    int nameRoom() const
    {
        // The same sums as in sizeHint, taken the other way, and the two must change together. In
        // a capsule of 194, with badge and 40 pixels of stars, 46 + 48 = 94 are used and the
        // 100-pixel name fits whole.
        int used = (m_label > 0 ? 4 + kBadge + kSpacing : kInset) + kInset;
        if (m_rating > 0)
            used += kSpacing + starsWidth();
        return std::max(width() - used, 0);
    }

    QString m_name;
    int m_label = 0;
    int m_rating = 0;
    bool m_active = false;
};

// The active pane's outline, 2 points inside its edge; clicks go through.
class PaneOutline final : public QWidget
{
public:
    explicit PaneOutline(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setActive(bool active)
    {
        if (active != m_active) {
            m_active = active;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_active)
            return;
        QPainter painter(this);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.85f), 2));
        // The 2-pixel pen straddles its path, so a path 1 pixel inside puts the whole stroke
        // within the widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    bool m_active = false;
};

// The switch between linked and free panes: "Sincronizadas" or "Libres" on a dark capsule.
class CompareLinkButton final : public QAbstractButton
{
public:
    CompareLinkButton(AppState &state, QWidget *parent)
        : QAbstractButton(parent)
        , m_state(state)
    {
        setObjectName(QStringLiteral("CompareLinkButton"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // The click only asks for the switch. The label changes when the preference reports its
        // new value, so a change made elsewhere shows here as well.
        connect(
            this, &QAbstractButton::clicked, this, [this] { m_state.focus().toggleCompareLink(); });
        connect(
            &m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
                if (key == kCompareLinked)
                    follow();
            });
        follow();
    }

    // Panes count as linked while the preference has no value.
    bool linked() const { return m_state.preferences().boolValue(kCompareLinked).value_or(true); }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(labelFont());
        // paintEvent repeats these distances, 10 before the symbol and 6 between symbol and text,
        // so a change here needs one there.
        return QSize(
            10 + kSymbolPixels + 6 + metrics.horizontalAdvance(text()) + 10, metrics.height() + 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = linked();
        // Half a pixel in, the 1-pixel border falls on whole pixels and is not cut at the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = box.height() / 2;
        painter.setBrush(QColor::fromRgbF(0, 0, 0, underMouse() ? 0.8f : 0.6f));
        QColor border = on ? QColor::fromRgbF(1, 1, 1, 0.25f) : Palette::accent();
        if (!on)
            border.setAlphaF(0.7f);
        painter.setPen(QPen(border, 1));
        painter.drawRoundedRect(box, radius, radius);
        const QColor ink = on ? QColor(Qt::white) : Palette::accentLight();
        const QRectF glyph(10, 0, kSymbolPixels, height());
        painter.setFont(Symbol::font(kSymbolPixels));
        painter.setPen(ink);
        painter.drawText(glyph, Qt::AlignCenter,
            Symbol::glyph(on ? QStringLiteral("link") : QStringLiteral("link.badge.plus")));
        painter.setFont(labelFont());
        painter.drawText(QRectF(glyph.right() + 6, 0, width(), height()), Qt::AlignVCenter, text());
    }

private:
    // The symbol and the text at the same 11.5 points.
    static constexpr double kPoints = 11.5;
    static inline const int kSymbolPixels = SymbolDrawing::pixels(kPoints);

    static QFont labelFont() { return SymbolDrawing::uiFont(kPoints, QFont::DemiBold); }
    void follow()
    {
        const bool on = linked();
        setText(on ? QStringLiteral("Sincronizadas") : QStringLiteral("Libres"));
        setToolTip(on
                ? QStringLiteral("Zoom y desplazamiento a la vez en todas. Pulsa (o S) para "
                                 "mover cada una por su cuenta.")
                : QStringLiteral("Cada imagen se mueve por su cuenta. Pulsa (o S) para volver "
                                 "a moverlas todas a la vez."));
        // The view places the button again when its size changes.
        resize(sizeHint());
        update();
    }

    AppState &m_state;
};

} // namespace

// ---- ComparePane --------------------------------------------------------------------------------

ComparePane::ComparePane(AppState &state, PreviewSource &source, int index, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_source(source)
    , m_index(index)
{
    setObjectName(QStringLiteral("ComparePane"));
    m_zoom = new ZoomImageView(this);
    m_header = new CompareHeader(this);
    m_header->move(kInset, kInset);
    m_outline = new PaneOutline(this);
    // Every pane listens, because a change of the active one alters both the pane left and the
    // pane entered.
    connect(&m_state, &AppState::compareActiveChanged, this, &ComparePane::refresh);
    connect(&m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kPreviewGray)
            refresh();
    });
}

ComparePane::~ComparePane() = default;

bool ComparePane::isActive() const
{
    return m_state.compareActive() == m_index;
}

QString ComparePane::headerName() const
{
    // The member is a plain QWidget in the class since CompareHeader is local to this file; the
    // constructor puts nothing else there, which is what makes the cast valid.
    return static_cast<CompareHeader *>(m_header)->name();
}

QString ComparePane::shownHeaderName() const
{
    return static_cast<CompareHeader *>(m_header)->shownName();
}

QRect ComparePane::headerGeometry() const
{
    return m_header->geometry();
}

void ComparePane::setHeaderPlace(int top, std::optional<int> end)
{
    // Each layout pass calls this, mostly with the same place. A mere change of the pane's width
    // is handled by resizeEvent.
    if (top == m_header->y() && end == m_headerEnd)
        return;
    m_header->move(kInset, top);
    m_headerEnd = end;
    placeHeader();
}

void ComparePane::placeHeader()
{
    if (m_photo)
        static_cast<CompareHeader *>(m_header)->showPhoto(*m_photo, isActive(), headerRoom());
}

int ComparePane::headerRoom() const
{
    // Both ends are counted from the pane's left edge: a pane of 400 without a set end leaves 390
    // - 10 = 380, and an end at 300 leaves 290.
    return m_headerEnd.value_or(width() - kInset) - kInset;
}

void ComparePane::setPhoto(const std::shared_ptr<Photo> &photo)
{
    // rebuild hands over the photos again at each change of the list, so this is what keeps an
    // unchanged pane from loading anew.
    if (photo == m_photo)
        return;
    m_photo = photo;
    watchPhoto();
    // Before refresh, so that an image already cached is shown in the same pass. m_image is not
    // cleared here: the former picture stays until another replaces it.
    startLoads();
    refresh();
}

void ComparePane::discard()
{
    if (!m_photo)
        return;
    m_photo.reset();
    watchPhoto();
    // Raising both serials makes every load on its way fail its check when it arrives.
    ++m_loadSerial;
    ++m_fullSerial;
    // Without this, giving the pane the same photo again would look like a load already made and
    // the pane would stay empty.
    m_loadKey.clear();
    m_fullKey.reset();
    m_image = QImage();
    m_full = QImage();
    m_paneZoom.reset();
    // The zoom view holds a zoom of its own, so clearing m_paneZoom alone would leave the next
    // photo enlarged.
    m_zoom->setZoom(std::nullopt, QPointF(0.5, 0.5));
    refresh();
}

void ComparePane::watchPhoto()
{
    // All connections to the former photo are bound to this object and go with it. Deleting null
    // does nothing, and the QPointer becomes null by itself.
    delete m_photoWatch;
    if (!m_photo)
        return;
    m_photoWatch = new QObject(this);
    Photo *photo = m_photo.get();
    // These two make up the load key and so call for new images; the signals below only change
    // what is drawn around or about the photo.
    for (auto signal : { &Photo::previewURLChanged, &Photo::rotationChanged }) {
        connect(photo, signal, m_photoWatch, [this] {
            startLoads();
            refresh();
        });
    }
    for (auto signal : { &Photo::metaChanged, &Photo::nameChanged, &Photo::colorClassChanged,
             &Photo::ratingChanged }) {
        connect(photo, signal, m_photoWatch, [this] { refresh(); });
    }
}

bool ComparePane::needsFull(
    const Photo &photo, const QImage &image, const std::optional<double> &zoom)
{
    // The large preview's rule, taken before any full image is there.
    return PreviewView::needsFull(&photo, image, QImage(), zoom);
}

void ComparePane::startLoads()
{
    if (!m_photo)
        return;
    // A rotation of 90 gives the preview URL followed by "|90". A signal that leaves both parts as
    // they were ends at the comparison below.
    const QString key
        = m_photo->previewURL() + QLatin1Char('|') + QString::number(m_photo->rotation());
    if (key == m_loadKey)
        return;
    m_loadKey = key;
    const quint64 serial = ++m_loadSerial;
    // refresh prefers the full image to the screen-size one, so the former photo's must go or it
    // would hide the new preview. The serial drops a full load still running for it.
    m_full = QImage();
    m_fullKey.reset();
    ++m_fullSerial;

    // With the preview at hand no request is needed. The callers refresh after this method, so it
    // does not do so itself on this path.
    const QImage cached = m_source.cachedPreview(*m_photo);
    if (!cached.isNull()) {
        m_image = cached;
        startFullLoad();
        return;
    }
    const QImage thumbnail = m_source.cachedThumbnail(*m_photo);
    if (!thumbnail.isNull())
        m_image = thumbnail;
    // The serial is captured at the start; a result from an earlier photo or rotation, or a failed
    // load, leaves the pane as it is.
    whenReady(this, m_source.preview(m_photo), [this, serial](const QImage &image) {
        if (serial != m_loadSerial || image.isNull())
            return;
        m_image = image;
        startFullLoad();
        refresh();
    });
    // Judged now with the image at hand and again when the preview arrives, since the need depends
    // on that image's size.
    startFullLoad();
}

void ComparePane::startFullLoad()
{
    if (!m_photo)
        return;
    const bool need = needsFull(*m_photo, m_image, m_paneZoom);
    // The key holds the need as well as the photo, so repeated zoom reports on the same side of
    // the threshold start nothing.
    const QString key = m_loadKey + (need ? QStringLiteral("|full") : QStringLiteral("|screen"));
    if (m_fullKey == key)
        return;
    m_fullKey = key;
    // Raised even when no full image is needed: if load 5 is running and the zoom goes back to
    // fit, the serial becomes 6 and the result of 5 is dropped. A full image already held stays.
    const quint64 serial = ++m_fullSerial;
    if (!need)
        return;
    const std::shared_ptr<Photo> photo = m_photo;
    const auto keep = [this, serial](const QImage &image) {
        if (serial != m_fullSerial || image.isNull())
            return;
        m_full = image;
        refresh();
    };
    // For an offline photo the source's thumbnail takes the place of the full image, and is kept
    // in m_full like one.
    if (photo->offline()) {
        whenReady(this, m_source.thumbnail(photo), keep);
        return;
    }
    // The lambda holds the shared pointer, so the photo lives until its image has been rotated. A
    // null image goes straight to keep, which drops it.
    whenReady(this, m_source.full(photo), [this, photo, keep](const QImage &raw) {
        keep(raw.isNull() ? raw : m_source.rotatedFull(raw, *photo));
    });
}

void ComparePane::reportZoom(double current, double fit)
{
    // Less than half a percent from fit counts as fit: with fit at 33.3, a zoom of 33.6 is stored
    // as none and 34 as 34.
    m_paneZoom = std::abs(current - fit) < 0.5 ? std::nullopt : std::optional<double>(current);
    // A pane left behind by the grid (its full image arriving late) no longer says what the
    // zoom is: the grid has cleared it.
    if (isActive() && m_state.mode() == ViewMode::compare)
        m_state.reportZoom(current, fit);
    // Done for inactive panes too, as each decides on its own zoom whether it needs the full
    // image.
    startFullLoad();
}

void ComparePane::refresh()
{
    const bool active = isActive();
    ZoomImageView::Params params;
    // The full image wins as soon as there is one; until then the preview or thumbnail is shown.
    params.image = m_full.isNull() ? m_image : m_full;
    params.logicalSize = imagePixelSize(m_image, m_full, m_photo ? m_photo->meta() : std::nullopt);
    // No zoom is imposed from here; the pane learns it from onZoom instead.
    params.zoom = std::nullopt;
    params.controlled = false;
    params.background = m_state.preferences().doubleValue(kPreviewGray).value_or(0.07);
    params.syncGroup = &m_state.compareSync();
    params.isActive = active;
    params.onZoom = [this](double current, double fit) { reportZoom(current, fit); };
    // On an inactive pane the click makes that pane active and the answer is false; only the
    // active pane answers true.
    params.beforeClickZoom = [this] {
        if (isActive())
            return true;
        m_state.activateCompare(m_index);
        return false;
    };
    m_zoom->setParams(std::move(params));
    // Run on every refresh because the active pane's name is bolder, and therefore wider, than the
    // others'.
    placeHeader();
    m_header->setVisible(m_photo != nullptr);
    static_cast<PaneOutline *>(m_outline)->setActive(active);
    // The order of the two calls matters: the name line goes over the zoom view, and the outline
    // over both.
    m_header->raise();
    m_outline->raise();
}

void ComparePane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_zoom->setGeometry(rect());
    m_outline->setGeometry(rect());
    placeHeader();
}

// ---- CompareView --------------------------------------------------------------------------------

CompareView::CompareView(AppState &state, QWidget *parent)
    : CompareView(state, PipelinePreviewSource::shared(), parent)
{ }

CompareView::CompareView(AppState &state, PreviewSource &source, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_source(source)
{
    setObjectName(QStringLiteral("CompareView"));
    m_link = new CompareLinkButton(state, this);
    // The button resizes itself when its label changes, and eventFilter then places it and the
    // name lines again.
    m_link->installEventFilter(this);
    connect(&m_state, &AppState::compareIDsChanged, this, &CompareView::rebuild);
    connect(&m_state, &AppState::photosChanged, this, &CompareView::rebuild);
    connect(&m_state, &AppState::modeChanged, this, &CompareView::rebuild);
    rebuild();
}

CompareView::~CompareView() = default;

QList<QRectF> CompareView::paneRects(QSizeF size, int count)
{
    // Four photos make two columns and two rows, other counts a single row. The minimum of 1
    // avoids a division by zero for no photos, which gives an empty list.
    const int columns = count == 4 ? 2 : std::max(count, 1);
    const int rows = count == 4 ? 2 : 1;
    // Only the gaps between panes are taken off: three panes in a width of 906 get (906 - 6) / 3 =
    // 300 each and start at 0, 303 and 606.
    const double width = (size.width() - kGap * (columns - 1)) / columns;
    const double height = (size.height() - kGap * (rows - 1)) / rows;
    QList<QRectF> rects;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        rects.append(QRectF(column * (width + kGap), row * (height + kGap), width, height));
    }
    return rects;
}

void CompareView::rebuild()
{
    const AppState::PhotoList photos = m_state.comparePhotos();
    // Panes are removed from and added at the end only, so that each pane's index keeps matching
    // its place in the list and the state's active index.
    while (m_panes.size() > photos.size())
        delete m_panes.takeLast();
    while (m_panes.size() < photos.size()) {
        auto *pane = new ComparePane(m_state, m_source, int(m_panes.size()), this);
        pane->show();
        m_panes.append(pane);
    }
    // Outside compare mode the panes stay but are emptied, even if the state still lists photos.
    const bool comparing = m_state.mode() == ViewMode::compare;
    for (qsizetype i = 0; i < photos.size(); ++i) {
        if (comparing)
            m_panes.at(i)->setPhoto(photos.at(i));
        else
            m_panes.at(i)->discard();
    }
    layoutPanes();
}

void CompareView::layoutPanes()
{
    const QList<QRectF> rects = paneRects(size(), int(m_panes.size()));
    // The button is placed first, because the name lines below are measured against its left edge.
    m_link->resize(m_link->sizeHint());
    m_link->move(width() - m_link->width() - kInset, kInset);
    m_link->raise();
    for (qsizetype i = 0; i < m_panes.size(); ++i) {
        ComparePane *pane = m_panes.at(i);
        const QRect paneRect = rects.at(i).toRect();
        pane->setGeometry(paneRect);
        // The name line of a pane under the link button ends before it, or goes below it when
        // the pane is too narrow for both side by side.
        const bool underLink = paneRect.top() == 0 && paneRect.right() >= m_link->x();
        // With a button 120 wide in a view of 306, its left edge is at 176. The second of three
        // panes starts at 103, so the line would end at 65 and have 55 pixels, less than 90, and
        // it goes below the button. In a view of 803 with two panes, the second has 673 - 8 - 403
        // - 10 = 252 and stays beside it.
        const int besideLink = m_link->x() - kLinkGap - paneRect.left();
        if (!underLink)
            pane->setHeaderPlace(kInset, std::nullopt);
        else if (besideLink - kInset >= kMinNameLine)
            pane->setHeaderPlace(kInset, besideLink);
        else
            pane->setHeaderPlace(m_link->geometry().bottom() + 1 + kLinkGap, std::nullopt);
    }
}

bool CompareView::eventFilter(QObject *watched, QEvent *event)
{
    // Placing the button sets the size it already has, so the layout does not trigger itself
    // without end.
    if (watched == m_link && event->type() == QEvent::Resize)
        layoutPanes();
    return QWidget::eventFilter(watched, event);
}

void CompareView::paintEvent(QPaintEvent *)
{
    // The black shows in the gaps between the panes.
    QPainter(this).fillRect(rect(), Qt::black);
}

void CompareView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}
