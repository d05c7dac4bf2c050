/*
 * Shows the state's current photo large, as an image or a playing video, with a banner, a label
 * circle, a failure message and an info bar as the photo and settings call for them. Changes of
 * the state, the settings, the followed photo and the loader's values all arrive at refresh(),
 * which guards body(). That reads everything afresh, sets up the child widgets and, on screen,
 * ends by telling the loader what is displayed. A value the loader stores leads back to refresh(),
 * so the picture improves step by step. Leaving the screen abandons the loads; coming back starts
 * them again.
 */
#include "views/preview/PreviewView.h"

#include "marks/FileKinds.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/menus/PhotoContextMenu.h"
#include "views/preview/InfoBar.h"
#include "views/preview/LabelCircle.h"
#include "views/preview/PreviewSource.h"
#include "views/preview/VideoPreview.h"
#include "zoom/ImagePixelSize.h"
#include "views/preview/ZoomImageView.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString kLabelCircle = QStringLiteral("labelCircle");
const QString kLabelCircleSize = QStringLiteral("labelCircleSize2");
const QString kPreviewGray = QStringLiteral("previewGray");
const QString kShowInfoBar = QStringLiteral("showInfoBar");
const QString kPerfHUD = QStringLiteral("perfHUD");
const QString kShowClipping = QStringLiteral("showClipping");
const QString kShowPeaking = QStringLiteral("showPeaking");

// Points the side margin must have beyond the circle's own size: a circle of 110 needs a margin of
// at least 134.
constexpr double kCircleRoom = 24;
// Points taken off the area's width and height, in total, before the fit scale is worked out.
constexpr double kCircleInset = 16;
// The disconnected-disk banner's text and symbol.
constexpr double kBannerPoints = 12;

bool isVideo(const Photo &photo)
{
    // Decided by the extension of the photo's own file, not by its preview file or its contents.
    return FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo.url()));
}

} // namespace

PreviewView::PreviewView(AppState &state, QWidget *parent)
    : PreviewView(state, PipelinePreviewSource::shared(), parent)
{ }

PreviewView::PreviewView(AppState &state, PreviewSource &source, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_source(source)
{
    setObjectName(QStringLiteral("PreviewView"));
    m_loader = new PreviewLoader(m_state, m_source, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The disconnected-disk banner.
    m_banner = new QWidget(this);
    // Without this a plain child widget does not paint the palette's Window colour set below.
    m_banner->setAutoFillBackground(true);
    QPalette bannerPalette = m_banner->palette();
    bannerPalette.setColor(QPalette::Window, QColor::fromRgbF(0.09f, 0.09f, 0.09f));
    m_banner->setPalette(bannerPalette);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(14, 7, 14, 7);
    bannerRow->setSpacing(6);
    // One line; a long folder path gives up its middle, so the disk and the last folder stay.
    m_bannerText = new ElidedLabel(m_banner, ElidedText::inMiddle);
    m_bannerText->setObjectName(QStringLiteral("PreviewBannerText"));
    // The text's wish for width is ignored, so a long path cannot widen the view; the stretch of 1
    // in the row gives it the room left over.
    m_bannerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bannerFont = m_bannerText->font();
    bannerFont.setPointSizeF(kBannerPoints);
    bannerFont.setWeight(QFont::Medium);
    m_bannerText->setFont(bannerFont);
    // The symbol is as large as the text beside it.
    auto *bannerIcon = new QLabel(m_banner);
    bannerIcon->setObjectName(QStringLiteral("PreviewBannerSymbol"));
    bannerIcon->setPixmap(Symbol::pixmap(QStringLiteral("externaldrive.badge.xmark"),
        palette().color(QPalette::WindowText), SymbolDrawing::pixels(kBannerPoints),
        devicePixelRatioF()));
    bannerRow->addWidget(bannerIcon);
    bannerRow->addWidget(m_bannerText, 1);
    column->addWidget(m_banner);

    // The image area: the image view or the player, the label circle over it.
    m_area = new QWidget(this);
    // The children of the area are in no layout, since they lie on top of each other; the filter
    // gives them their geometry when the area is resized.
    m_area->installEventFilter(this);
    m_zoom = new ZoomImageView(m_area);
    connect(m_zoom, &ZoomImageView::reportsDelivered, this, [this] {
        // The flag is cleared before the refresh, so that a new round of reports begun by that
        // refresh can set it again.
        if (std::exchange(m_afterReports, false))
            refresh();
    });
    m_circle = new LabelCircle(m_area);
    m_circle->hide();
    // Over the image view, in place of a photo whose file gave no image at all.
    m_failure = new QLabel(QStringLiteral("No se puede mostrar esta imagen"), m_area);
    m_failure->setObjectName(QStringLiteral("PreviewFailure"));
    m_failure->setAlignment(Qt::AlignCenter);
    // Clicks, drags and the wheel go on to the image view underneath.
    m_failure->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont failureFont = m_failure->font();
    failureFont.setPixelSize(13);
    failureFont.setWeight(QFont::Medium);
    m_failure->setFont(failureFont);
    QPalette failurePalette = m_failure->palette();
    failurePalette.setColor(QPalette::WindowText, secondaryTextColor());
    m_failure->setPalette(failurePalette);
    m_failure->hide();
    column->addWidget(m_area, 1);

    m_info = new InfoBar(m_state.preferences(), this);
    column->addWidget(m_info);

    connect(m_loader, &PreviewLoader::changed, this, &PreviewView::refresh);
    for (auto signal : { &AppState::currentIndexChanged, &AppState::visibleChanged,
             &AppState::zoomChanged, &AppState::faceTargetChanged }) {
        connect(&m_state, signal, this, &PreviewView::refresh);
    }
    // The signal comes for any stored setting; only those that body() or placeLabelCircle() reads
    // are worth a new run. A new setting read there has to be added to this set.
    connect(&m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        static const QSet<QString> keys { kLabelCircle, kLabelCircleSize, kPreviewGray,
            kShowInfoBar, kPerfHUD, kShowClipping, kShowPeaking };
        if (keys.contains(key))
            refresh();
    });
    // The first run only sets up the widgets: the view is not visible yet, so no load starts until
    // showEvent().
    refresh();
}

PreviewView::~PreviewView() = default;

bool PreviewView::matches(const std::optional<Loaded> &value, const Photo *photo)
{
    // Without a photo nothing matches, so callers may pass null. The rotation counts too: a value
    // made before a quarter turn is passed over until its load brings a new one.
    return value && photo && value->url == photo->previewURL() && value->rot == photo->rotation();
}

PreviewView::Displayed PreviewView::displayedImage(const Photo *photo) const
{
    if (!photo)
        return {};
    // Best first: the loaded preview, a preview in memory, the placeholder, then a thumbnail in
    // memory, which may be null. The flag is true only for the first two; it decides whether an
    // overlay may be made from the image and whether it is reported as sharp.
    if (matches(m_loader->loaded(), photo))
        return { m_loader->loaded()->image, true };
    if (QImage cached = m_source.cachedPreview(*photo); !cached.isNull())
        return { cached, true };
    if (matches(m_loader->placeholder(), photo))
        return { m_loader->placeholder()->image, false };
    return { m_source.cachedThumbnail(*photo), false };
}

QImage PreviewView::fullImage(const Photo *photo) const
{
    return matches(m_loader->full(), photo) ? m_loader->full()->image : QImage();
}

QSize PreviewView::logicalSize(const Photo *photo, const QImage &displayed, const QImage &full)
{
    return imagePixelSize(displayed, full, photo ? photo->meta() : std::nullopt);
}

bool PreviewView::needsFull(const Photo *photo, const QImage &displayed, const QImage &full,
    const std::optional<double> &zoom)
{
    // No zoom value means the photo is fitted to the area, and then the preview is enough.
    if (!photo || displayed.isNull() || !zoom)
        return false;
    const QSize logical = logicalSize(photo, displayed, full);
    // The zoom is a percentage of the logical size, and the preview may be stretched by 5% before
    // more pixels are asked for. With a preview 2000 long and a logical side of 6000, zoom 50
    // wants 3000 against 2100 and needs the full image; zoom 30 wants 1800 and does not. A full
    // image already held does not replace the preview on the left side, so its arrival alone does
    // not turn the answer off.
    const double shown = std::max(displayed.width(), displayed.height()) * 1.05;
    const double wanted = *zoom / 100 * std::max(logical.width(), logical.height());
    return shown < wanted;
}

std::optional<QPointF> PreviewView::labelCirclePlacement(QSizeF area, QSize logicalSize,
    const std::optional<double> &zoom, double scale, double circleSize)
{
    // Stays 0 when the size is unknown, which leaves no room for the circle; it also keeps the
    // divisions below from a zero width or height.
    double margin = 0;
    if (logicalSize.width() > 0 && logicalSize.height() > 0) {
        const double widthPt = logicalSize.width() / scale;
        const double heightPt = logicalSize.height() / scale;
        // Example: an area of 1200 by 800, a photo of 3000 by 4000 and scale 2 give 1500 by 2000
        // points. Fitted, k is min(1184/1500, 784/2000) = 0.392, so 588 points are shown and each
        // side margin is 306. That is more than 134, and the circle's centre is (153, 400), the
        // middle of the left margin. A photo of 6000 by 4000 leaves margins of only 12 and gets no
        // circle.
        const double k = zoom ? *zoom / 100
                              : std::min((area.width() - kCircleInset) / widthPt,
                                  (area.height() - kCircleInset) / heightPt);
        // A photo zoomed wider than the area fills it, so the margin is 0 and not negative.
        const double shown = std::min(widthPt * k, area.width());
        margin = std::max(0.0, (area.width() - shown) / 2);
    }
    if (margin < circleSize + kCircleRoom)
        return std::nullopt;
    return QPointF(margin / 2, area.height() / 2);
}

double PreviewView::backingScale()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    // Used only when there is no screen to ask.
    return 2;
}

void PreviewView::reportViewport(QSizeF size)
{
    const double scale = backingScale();
    // The viewport goes to the source first, because the target read next is its answer to it. The
    // target is part of the preview load's identifier, so a changed one makes the refresh start a
    // new preview load; a resize that leaves it as it was costs no refresh.
    m_source.updateViewport(size.width() * scale, size.height() * scale);
    const int target = m_source.previewTarget();
    if (target != m_loader->viewPx()) {
        m_loader->setViewPx(target);
        refresh();
    }
}

InfoBar *PreviewView::infoBar() const
{
    // isHidden() tells whether the widget itself was hidden, whatever its parents are, so this and
    // the getters below answer rightly even while the whole view is off screen.
    return m_info->isHidden() ? nullptr : m_info;
}

LabelCircle *PreviewView::labelCircle() const
{
    return m_circle->isHidden() ? nullptr : m_circle;
}

QString PreviewView::bannerText() const
{
    return m_banner->isHidden() ? QString() : m_bannerText->text();
}

QString PreviewView::bannerShown() const
{
    return m_banner->isHidden() ? QString() : m_bannerText->shown();
}

QString PreviewView::failureText() const
{
    return m_failure->isHidden() ? QString() : m_failure->text();
}

bool PreviewView::setting(const QString &key, bool fallback) const
{
    // The fallback counts only while the setting has no stored value; a stored false stays false.
    return m_state.preferences().boolValue(key).value_or(fallback);
}

void PreviewView::refresh()
{
    // The zoom view tells the state of every zoom it went through, one after the other, and the
    // state passes through them again: the large view (and what it loads) follows only where
    // they end.
    if (m_zoom->isReporting()) {
        m_afterReports = true;
        return;
    }
    // A load may store a value while the body runs (an image already in memory): the body then
    // runs again once it has finished, never inside itself.
    if (m_refreshing) {
        m_again = true;
        return;
    }
    m_refreshing = true;
    // The rounds come to an end because the loader starts nothing for an identifier it already
    // follows: once a run changes no identifier, no further value is stored during it.
    do {
        m_again = false;
        body();
    } while (m_again);
    m_refreshing = false;
}

void PreviewView::followPhoto(const std::shared_ptr<Photo> &photo)
{
    // body() calls this on every run; the same photo object keeps its connections, so they do not
    // pile up.
    if (photo == m_followed)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_photoConnections))
        disconnect(connection);
    m_photoConnections.clear();
    // Holding the photo keeps it alive while its signals are connected, and lets eventFilter()
    // place the circle without asking the state.
    m_followed = photo;
    if (!photo)
        return;
    for (auto signal : { &Photo::previewURLChanged, &Photo::urlChanged, &Photo::rotationChanged,
             &Photo::colorClassChanged, &Photo::ratingChanged, &Photo::metaChanged }) {
        m_photoConnections << connect(photo.get(), signal, this, &PreviewView::refresh);
    }
}

void PreviewView::body()
{
    const std::shared_ptr<Photo> photo = m_state.current();
    followPhoto(photo);
    // Off screen (the grid is shown) nothing is loaded and no video plays.
    const bool onScreen = isVisible();
    const bool video = photo && isVideo(*photo);

    m_banner->setVisible(photo && photo->offline());
    if (photo && photo->offline()) {
        m_bannerText->setText(QStringLiteral("Disco «") + photo->volumeName().value_or(QString())
            + QStringLiteral("» no conectado · ") + photo->dirPath());
    }

    const Displayed displayed = displayedImage(photo.get());
    const QImage full = fullImage(photo.get());
    // Kept for eventFilter(), which places the circle again after a resize without running the
    // body.
    m_logical = logicalSize(photo.get(), displayed.image, full);
    const bool clipping = setting(kShowClipping, false);
    const bool peaking = setting(kShowPeaking, false);

    if (video && onScreen) {
        if (!m_video) {
            m_video = new VideoPreview(m_area);
            // The player is made after the area got its size, so it takes the geometry here; later
            // resizes reach it through the filter. A child added to a visible parent stays hidden
            // until shown, and it lands on top of its siblings, hence the circle is raised.
            m_video->setGeometry(m_area->rect());
            m_video->show();
            m_circle->raise();
        }
        m_video->setUrl(photo->url());
    } else if (m_video) {
        // Leaving the player stops the video and lets go of it.
        delete m_video;
        m_video = nullptr;
    }
    m_zoom->setVisible(!video);

    ZoomImageView::Params params;
    // The full image takes over from the preview as soon as it is held, while the logical size
    // goes along separately, so the zoom percentage does not depend on which of the two is drawn.
    params.image = full.isNull() ? displayed.image : full;
    params.logicalSize = m_logical;
    params.zoom = m_state.zoom();
    params.controlled = true;
    params.background = m_state.preferences().doubleValue(kPreviewGray).value_or(0.07);
    params.isActive = false;
    // Only the large view on screen says what the zoom is: hidden behind the grid or the compare
    // view it would report the fit of its own stale geometry over the shown view's report.
    params.onZoom = [this](double scale, double fit) {
        if (isVisible())
            m_state.reportZoom(scale, fit);
    };
    if (photo)
        params.perfURL = photo->previewURL();
    params.perfSharp = !full.isNull() || displayed.isPreview;
    // An overlay of another photo or rotation may still be held by the loader; it is left out
    // until the right one comes.
    if ((clipping || peaking) && matches(m_loader->overlay(), photo.get()))
        params.overlay = m_loader->overlay()->image;
    params.focus = m_state.faceTarget();
    m_zoom->setParams(std::move(params));

    placeLabelCircle(photo.get(), m_logical);

    // Nothing of the photo in memory and its preview came back empty: say so instead of a
    // blank area. Any image that arrives later takes its place.
    m_failure->setVisible(
        !video && displayed.image.isNull() && full.isNull() && m_loader->hasFailed(photo.get()));
    if (m_failure->isVisible())
        m_failure->raise();

    // The bar also carries the timing line, so it appears for either setting; with both off, or
    // for a video, it is hidden.
    const bool infoShown
        = photo && !video && (setting(kShowInfoBar, true) || setting(kPerfHUD, false));
    if (infoShown) {
        m_info->setPhoto(
            photo, m_state.currentIndex(), int(m_state.visible().size()), setting(kPerfHUD, false));
    }
    m_info->setVisible(infoShown);

    PreviewLoader::Inputs inputs;
    inputs.photo = photo;
    inputs.displayed = displayed.image;
    inputs.isPreview = displayed.isPreview;
    inputs.full = full;
    inputs.clipping = clipping;
    inputs.peaking = peaking;
    inputs.needsFull = needsFull(photo.get(), displayed.image, full, m_state.zoom());
    // Comes last, when the widgets are set: a value stored at once calls refresh(), which only
    // notes that another run is due. Off screen the loader is left alone, so the loads abandoned
    // in hideEvent() are not started again.
    if (onScreen)
        m_loader->follow(inputs);
}

void PreviewView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The widget counts as visible by now, so this run starts the loads, and the player for a
    // video.
    refresh();
    // Hidden, it reported nothing: shown again, it says what it shows.
    if (m_zoom->isVisibleTo(this))
        m_zoom->applyZoom(m_zoom->visibleCenter());
}

void PreviewView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // What was loaded for the screen goes with it (the loader's caches keep the images); a
    // minimised window keeps it.
    if (event->spontaneous())
        return;
    // Reset first, then refresh: the widget already counts as hidden, so the run removes the
    // player and does not call the loader again.
    m_loader->reset();
    refresh();
}

void PreviewView::placeLabelCircle(const Photo *photo, QSize logical)
{
    const double size = m_state.preferences().doubleValue(kLabelCircleSize).value_or(110);
    std::optional<QPointF> centre;
    // Only a photo with a colour class or a rating has something to show in the circle; placement
    // then decides whether there is room.
    if (photo && setting(kLabelCircle, true)
        && (photo->colorClass() != ColorClass::none || photo->rating() > 0)) {
        centre
            = labelCirclePlacement(m_area->size(), logical, m_state.zoom(), backingScale(), size);
    }
    if (!centre) {
        m_circle->hide();
        m_circle->setPhoto(nullptr);
        return;
    }
    m_circle->setPhoto(m_followed);
    m_circle->setCircleSize(size);
    const QSize hint = m_circle->sizeHint();
    // Turns the centre into a top left corner: a circle widget 110 wide centred at x 153 starts at
    // 98. The size is set before the hint is read, so the hint can follow it.
    m_circle->setGeometry(QRect(QPoint(int(std::lround(centre->x() - hint.width() / 2.0)),
                                    int(std::lround(centre->y() - hint.height() / 2.0))),
        hint));
    m_circle->show();
    m_circle->raise();
}

bool PreviewView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize) {
        m_zoom->setGeometry(m_area->rect());
        m_failure->setGeometry(m_area->rect());
        if (m_video)
            m_video->setGeometry(m_area->rect());
        // May run the body when the preview target changed, but need not; the circle is therefore
        // placed again in any case, since its margin depends on the area's size.
        reportViewport(m_area->size());
        placeLabelCircle(m_followed.get(), m_logical);
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewView::contextMenuEvent(QContextMenuEvent *event)
{
    const std::shared_ptr<Photo> photo = m_state.current();
    if (!photo) {
        // Ignored, the event goes on to the parent widget.
        event->ignore();
        return;
    }
    QMenu *menu = PhotoContextMenu::make(m_state, photo, this);
    // popup() returns while the menu is still open, so the menu deletes itself on closing; without
    // this each one would stay as a child until the view is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}
