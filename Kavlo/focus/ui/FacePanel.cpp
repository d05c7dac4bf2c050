/*
 * Finds faces for the current photo and shows them as a column of cards under a one-box verdict. A
 * change of photo, preview file or rotation reaches followCurrent, which starts load only when the
 * panel is visible and the photo's key differs from the one last loaded. load takes close-ups from
 * the cache, at once or through a callback, and hands them to present, which throws away the old
 * summary and cards and builds new ones. A shared run token and a second look at the current photo
 * keep late answers from replacing newer content. The summary and cards work out their texts and
 * colours once, when built, so a changed preference shows only after the next present.
 */
#include "focus/ui/FacePanel.h"

#include "focus/CloseupCache.h"
#include "marks/FileKinds.h"
#include "model/AppState.h"
#include "model/FocusTarget.h"
#include "model/Photo.h"
#include "model/Prefs.h"
#include "model/SharpnessPercent.h"
#include "platform/prefs/Preferences.h"
#include "platform/vision/FaceDetector.h"
#include "views/common/Accent.h"
#include "views/common/BusySpinner.h"
#include "views/common/ControlColors.h"
#include "views/common/Divider.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/LabelLook.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kShowFacePanel = QStringLiteral("showFacePanel");

// Goes by the file's extension alone; the content is not examined.
bool isVideo(const Photo &photo)
{
    return FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo.url()));
}

QFont sized(const QFont &base, double points, QFont::Weight weight = QFont::Normal)
{
    // A copy, so the widget font passed in as the base keeps its own size and weight.
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// The panel keeps its width, so a text too long for its row goes on over more lines.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so that characters such as "<" or "&" are shown as they are and not read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    // QLabel draws plain text with the WindowText role. The label's own palette is copied, changed
    // and set back, so its other roles stay as they were.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Draws a filled circle as a label of side by side logical pixels. The pixmap holds twice as many
// pixels each way, so a dot of 7 is a 14 x 14 bitmap that stays sharp on high-density screens.
QLabel *dot(const QColor &color, int side, QWidget *parent)
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    // A new QPixmap has undefined content; without this fill the corners around the circle could
    // show anything.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, side, side));
    // Painting has to be over before the pixmap is handed to the label.
    painter.end();
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(side, side);
    return label;
}

// Returned without a parent: the caller must add it to another layout, which then owns it.
QHBoxLayout *row(int spacing)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The bare number; no percent sign is added.
QString percentText(double score)
{
    return QString::number(faceSharpnessPercent(score));
}

} // namespace

// ---- FaceSummary --------------------------------------------------------------------------------

FaceSummary::Lines FaceSummary::lines(
    const QList<FaceCloseup> &faces, const Preferences &preferences)
{
    Lines lines;
    std::optional<double> best;
    const FaceCloseup *worst = nullptr;
    int measured = 0;
    int closed = 0;
    bool weak = false;
    const double upper = Prefs::sharpSensitivity(preferences).upper;
    for (const FaceCloseup &face : faces) {
        closed += face.eyesClosed ? 1 : 0;
        if (!face.score)
            continue;
        ++measured;
        // value_or lets the first measured face stand as its own rival, so no special start value
        // is needed.
        best = std::max(best.value_or(*face.score), *face.score);
        // Strictly less, so of two equally blurred faces the first one gives the row its colour.
        if (!worst || *face.score < *worst->score)
            worst = &face;
        // Compared as raw scores, before the conversion to a percent.
        weak = weak || *face.score < upper;
    }
    // The order is the priority: closed eyes outrank a weak score, even when all faces are sharp.
    // Grey is left for the case where no face has a score and no eyes are closed.
    lines.tone = closed >= 1 ? FaceCloseup::red
        : weak               ? FaceCloseup::orange
        : best               ? FaceCloseup::green
                             : FaceCloseup::grey;
    lines.headline = best ? percentText(*best) : QStringLiteral("—");
    // With a single measured face the worst is also the best, and the row would only repeat the
    // headline.
    if (measured >= 2) {
        lines.leastSharp = QStringLiteral("Cara menos nítida: ") + percentText(*worst->score);
        lines.leastSharpColor = worst->caption(preferences).color;
    }
    if (closed >= 1)
        lines.closed = QString::number(closed) + QStringLiteral(" con ojos cerrados");
    // This can stand together with the closed-eyes row: one tiny face with closed eyes gives a red
    // box, a dash as headline, and both rows. If a face was measured but is weak or has closed
    // eyes, no last line is written.
    if (measured == 0) {
        lines.last = QStringLiteral("Caras demasiado pequeñas para medir");
        lines.lastColor = secondaryTextColor();
    } else if (closed == 0 && !weak) {
        lines.last = faces.size() == 1 ? QStringLiteral("Ojos nítidos")
                                       : QStringLiteral("Todas las caras nítidas");
        lines.lastColor = FaceCloseup::green;
    }
    return lines;
}

FaceSummary::FaceSummary(
    const QList<FaceCloseup> &faces, const Preferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_lines(lines(faces, preferences))
{
    setObjectName(QStringLiteral("FaceSummary"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(5);

    auto *headline = row(8);
    // The desktop's UI fonts have no rounded design.
    auto *percent = textLabel(m_lines.headline,
        EqualDigits::font(sized(this->font(), 30, QFont::Bold)), m_lines.tone, this);
    percent->setObjectName(QStringLiteral("FaceSummaryHeadline"));
    // Turns off the wrapping textLabel sets, so the number keeps its natural width and the words
    // beside it take the rest of the row.
    percent->setWordWrap(false);
    percent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    headline->addWidget(percent, 0, Qt::AlignTop);
    // The words wrap when a three-digit percent leaves them too little room. Box layouts do not
    // align baselines: both labels sit at the top and the words are lowered by the difference of
    // the two ascents, so that their first line stands on the percent's baseline.
    auto *words = textLabel(QStringLiteral("enfoque de la imagen"), sized(this->font(), 11.5),
        secondaryTextColor(), this);
    words->setObjectName(QStringLiteral("FaceSummaryWords"));
    words->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With ascents of 32 and 12 the words get a top margin of 20. The lower limit of zero covers
    // fonts where the words' ascent is the larger one.
    words->setContentsMargins(
        0, std::max(0, percent->fontMetrics().ascent() - words->fontMetrics().ascent()), 0, 0);
    headline->addWidget(words, 1, Qt::AlignTop);
    column->addLayout(headline);

    if (!m_lines.leastSharp.isEmpty()) {
        auto *least = row(6);
        least->addWidget(dot(m_lines.leastSharpColor, 7, this));
        least->addWidget(textLabel(m_lines.leastSharp, sized(this->font(), 12, QFont::Medium),
                             palette().color(QPalette::WindowText), this),
            1);
        column->addLayout(least);
    }
    if (!m_lines.closed.isEmpty()) {
        auto *closed = row(6);
        closed->addWidget(dot(FaceCloseup::red, 7, this));
        closed->addWidget(textLabel(m_lines.closed, sized(this->font(), 12, QFont::DemiBold),
                              FaceCloseup::red, this),
            1);
        column->addLayout(closed);
    }
    if (!m_lines.last.isEmpty()) {
        // The colour tells the two kinds of last line apart: green is the all-sharp verdict in the
        // heavier font, the other is the note that no face could be measured.
        const bool verdict = m_lines.lastColor == FaceCloseup::green;
        auto *last = textLabel(m_lines.last,
            sized(this->font(), verdict ? 12 : 11.5, verdict ? QFont::Medium : QFont::Normal),
            m_lines.lastColor, this);
        column->addWidget(last);
    }
}

void FaceSummary::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the one-pixel pen, which is centred on the path, lies wholly
    // inside the widget and is not cut at its edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(withOpacity(m_lines.tone, 0.13));
    painter.setPen(QPen(withOpacity(m_lines.tone, 0.35), 1));
    painter.drawRoundedRect(box, 10, 10);
}

// ---- FaceCard
// -------------------------------------------------------------------------------------

FaceCard::FaceCard(const FaceCloseup &face, const Preferences &preferences, QWidget *parent)
    : QAbstractButton(parent)
    , m_face(face)
    , m_caption(face.caption(preferences))
{
    setObjectName(QStringLiteral("FaceCard"));
    setToolTip(QStringLiteral("Ver esta cara al 100 %"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Set on the widget itself because captionRect, heightForWidth and the shortening of the
    // caption all measure with fontMetrics().
    setFont(sized(font(), 11.5, QFont::Medium));
}

// Keeps the image's proportions at the given width, rounded down: 400 x 300 at a width of 190
// gives 142. An empty image gets a square, so the frame still has a place.
int FaceCard::pictureHeight(int width) const
{
    const QSize image = m_face.image.size();
    return image.isEmpty() ? width : width * image.height() / std::max(1, image.width());
}

QRect FaceCard::captionRect(int width) const
{
    // One line beside the dot under the picture.
    return QRect(14, pictureHeight(width) + 6, std::max(1, width - 14), fontMetrics().height());
}

QString FaceCard::shownCaption() const
{
    return ElidedText::atEnd(m_caption.text, fontMetrics(), captionRect().width());
}

QRect FaceCard::captionRect() const
{
    return captionRect(width());
}

int FaceCard::heightForWidth(int width) const
{
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. A
    // picture of 142, the gap of 6 and a line of 16 give 163, so the height is 164.
    return captionRect(width).bottom() + 1;
}

QSize FaceCard::sizeHint() const
{
    // The panel's width less the 10 pixel margins on both sides of the card column, 190. The
    // layout may settle on another width, and heightForWidth then answers for that one.
    const int width = FacePanel::panelWidth - 20;
    return QSize(width, heightForWidth(width));
}

void FaceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize image = m_face.image.size();
    const QRectF picture(0, 0, width(), pictureHeight(width()));
    QPainterPath clip;
    clip.addRoundedRect(picture, 8, 8);
    if (!image.isEmpty()) {
        // The clip is dropped again after the picture. Left in place it would hide the dot and the
        // caption, which lie below the picture.
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(picture, m_face.image);
        painter.restore();
    }
    const double line = m_hover ? 2.5 : 1.5;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(m_caption.color, m_hover ? 1.0 : 0.65), line));
    // Moved inwards by half the pen's width, so the thicker hover frame grows into the picture and
    // not beyond the card.
    painter.drawRoundedRect(picture.adjusted(line / 2, line / 2, -line / 2, -line / 2), 8, 8);

    const QRect text = captionRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_caption.color);
    painter.drawEllipse(QRectF(0, text.top() + (text.height() - 8) / 2.0, 8, 8));
    painter.setPen(m_face.eyesClosed ? FaceCloseup::red : palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shownCaption());
}

void FaceCard::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    // The frame's width and opacity depend on m_hover only while painting, so the change shows
    // only after a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void FaceCard::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- FacePanel
// ------------------------------------------------------------------------------------

FacePanel::FacePanel(AppState &state, QWidget *parent)
    : FacePanel(state, CloseupCache::shared(), parent)
{ }

// Builds the fixed widgets once; present later swaps only the summary and the cards. Both the
// state and the cache are held by reference and must outlive the panel.
FacePanel::FacePanel(AppState &state, CloseupCache &cache, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_cache(cache)
{
    setObjectName(QStringLiteral("FacePanel"));
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    // The one pixel on the left stays free for the edge line drawn in paintEvent.
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 10);
    header->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        Symbol::pixmap(QStringLiteral("face.smiling"), accentColor(), 14, devicePixelRatioF()));
    header->addWidget(icon);
    m_title = textLabel(QString(), sized(font(), 12.5, QFont::DemiBold),
        palette().color(QPalette::WindowText), this);
    m_title->setObjectName(QStringLiteral("FacePanelTitle"));
    header->addWidget(m_title, 1);
    m_busy = new BusySpinner(11, this);
    m_busy->setColor(secondaryTextColor());
    m_busy->hide();
    header->addWidget(m_busy);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("FacePanelClose"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    const int closeSymbol = SymbolDrawing::pixels(11);
    m_close->setIcon(Symbol::icon(QStringLiteral("xmark"), secondaryTextColor(), closeSymbol));
    m_close->setIconSize(QSize(closeSymbol, closeSymbol));
    m_close->setToolTip(QStringLiteral("Cerrar el panel de caras (V)"));
    connect(m_close, &QToolButton::clicked, this,
        [this] { m_state.preferences().setValue(kShowFacePanel, false); });
    header->addWidget(m_close);
    column->addLayout(header);

    column->addWidget(faintDivider(this));

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    column->addLayout(m_body, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_cardColumn = new QWidget(m_scroll);
    m_cardColumn->setAutoFillBackground(false);
    auto *cards = new QVBoxLayout(m_cardColumn);
    cards->setContentsMargins(10, 10, 10, 10);
    cards->setSpacing(12);
    // Pushes the cards to the top when they do not fill the height. It has to stay the last item,
    // which is why present inserts cards by index and does not append them.
    cards->addStretch(1);
    // The scroll area needs the column's layout to be in place before it takes the widget over.
    m_scroll->setWidget(m_cardColumn);
    m_hint = textLabel(QStringLiteral("Clic en una cara: verla al 100 %"), captionFont(font()),
        tertiaryTextColor(), this);
    m_hint->setObjectName(QStringLiteral("FacePanelHint"));
    m_hint->setContentsMargins(12, 8, 12, 8);
    m_messageLabel = textLabel(QString(), calloutFont(font()), secondaryTextColor(), this);
    m_messageLabel->setObjectName(QStringLiteral("FacePanelMessage"));
    m_messageLabel->setContentsMargins(12, 12, 12, 12);
    m_messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll area and the message both stretch, but present shows just one of them at a time,
    // so that one gets the free height. The summary box goes in before them at index 0.
    m_body->addWidget(m_scroll, 1);
    m_body->addWidget(m_hint);
    m_body->addWidget(m_messageLabel, 1);

    // The current photo can change through the index, or through the visible list while the index
    // stays the same, so both signals lead to the same check.
    for (auto signal : { &AppState::currentIndexChanged, &AppState::visibleChanged })
        connect(&m_state, signal, this, &FacePanel::followCurrent);
    // Gives the widgets a consistent state before the first show; the first real load comes from
    // showEvent.
    present({}, false);
}

FacePanel::~FacePanel() = default;

QString FacePanel::title(const QList<FaceCloseup> &faces, bool loading)
{
    // An empty list means "still searching" while loading, but "0 caras" once the load is over.
    // Two faces, one with closed eyes, give "2 caras · 1 con ojos cerrados".
    if (loading && faces.isEmpty())
        return QStringLiteral("Buscando caras…");
    QString text = faces.size() == 1 ? QStringLiteral("1 cara")
                                     : QString::number(faces.size()) + QStringLiteral(" caras");
    const auto closed = std::count_if(
        faces.begin(), faces.end(), [](const FaceCloseup &face) { return face.eyesClosed; });
    if (closed >= 1)
        text += QStringLiteral(" · ") + QString::number(closed)
            + QStringLiteral(" con ojos cerrados");
    return text;
}

QString FacePanel::titleText() const
{
    return m_title->text();
}

QString FacePanel::messageText() const
{
    // Asks whether the label would be visible if the panel were, so the answer is also right while
    // the panel itself is hidden.
    return m_messageLabel->isVisibleTo(this) ? m_messageLabel->text() : QString();
}

QWidget *FacePanel::busyIndicator() const
{
    return m_busy;
}

QList<FaceCard *> FacePanel::cards() const
{
    // Read from the widget tree, so no second list has to be kept in step. The cards come in the
    // order they were created, which is the order of the faces.
    return m_cardColumn->findChildren<FaceCard *>(Qt::FindDirectChildrenOnly);
}

void FacePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loads every time, without comparing keys: followCurrent starts no load while the panel is
    // hidden, and rebuilding also picks up changed preferences.
    load();
}

void FacePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.085f, 0.085f, 0.085f));
    painter.fillRect(QRect(0, 0, 1, height()), QColor::fromRgbF(1, 1, 1, 0.07f));
}

// Moves the photo's signal connections to the current photo, then reloads if needed. While the
// panel is hidden it still follows the photo but loads nothing.
void FacePanel::followCurrent()
{
    const std::shared_ptr<Photo> photo = m_state.current();
    if (m_watched != photo.get()) {
        // The photo's key is its preview file and its turns: a rename or a turn asks again.
        for (auto signal : { &Photo::previewURLChanged, &Photo::rotationChanged }) {
            // m_watched is a QPointer and turns null when the photo is destroyed, and Qt has then
            // already dropped the connections.
            if (m_watched)
                disconnect(m_watched, signal, this, &FacePanel::followCurrent);
            if (photo)
                connect(photo.get(), signal, this, &FacePanel::followCurrent);
        }
        m_watched = photo.get();
    }
    const QString key = photo ? CloseupCache::key(*photo) : QString();
    // Signals that leave the same photo and key in place, such as a change elsewhere in the
    // visible list, do not rebuild the cards.
    if (isVisible() && key != m_loadedKey)
        load();
}

void FacePanel::load()
{
    // Replacing the token destroys the previous one, as the callbacks hold it only weakly. That
    // alone makes earlier loads stale.
    m_run = std::make_shared<int>(0);
    const std::shared_ptr<Photo> photo = m_state.current();
    // Set before followCurrent is called below: it then finds the keys equal and does not call
    // load a second time.
    m_loadedKey = photo ? CloseupCache::key(*photo) : QString();
    if (photo && m_watched != photo.get())
        followCurrent();
    // Tested before the detector, so a video gets its own message even where face detection is
    // unavailable.
    if (!photo || isVideo(*photo) || photo->offline()) {
        present({}, false);
        return;
    }
    if (!FaceDetector::shared()->available()) {
        present({}, false, QString::fromUtf8(kFacesUnavailableText));
        return;
    }
    // A cached list is shown straight away, without passing through the loading state.
    if (const std::optional<QList<FaceCloseup>> cached = m_cache.cached(*photo)) {
        present(*cached, false);
        prefetchNext();
        return;
    }
    // Comes before the request, so an answer delivered at once is not covered by the loading state
    // afterwards.
    present({}, true);
    const std::weak_ptr<int> run = m_run;
    m_cache.closeups(photo, this, [this, run, photo](const QList<FaceCloseup> &closeups) {
        // The token is tested first, since it also expires with the panel, and only then is a
        // member read. The second test catches a photo changed while the panel was hidden, when no
        // new load has replaced the token.
        if (run.expired() || m_state.current() != photo)
            return;
        present(closeups, false);
        prefetchNext();
    });
}

void FacePanel::prefetchNext()
{
    const int next = m_state.currentIndex() + 1;
    // An index of -1 gives 0 and is turned away by the lower bound. At index 4 of 5 photos next is
    // 5, and nothing is fetched.
    if (next >= 1 && next < m_state.visible().size())
        m_cache.prefetch(m_state.visible().at(next));
}

// The one place that changes what is displayed: loading, faces or a message. The message is used
// only when there are no faces and nothing is loading; if it is empty, a default for videos or for
// images is chosen.
void FacePanel::present(const QList<FaceCloseup> &faces, bool loading, const QString &message)
{
    m_faces = faces;
    m_loading = loading;
    m_title->setText(title(faces, loading));
    m_busy->setVisible(loading);

    // Deleting the box deletes the FaceSummary inside it, so both pointers are cleared. Deletion
    // is immediate, which also takes the box out of the layout.
    delete m_summaryBox;
    m_summaryBox = nullptr;
    m_summary = nullptr;
    for (FaceCard *card : cards())
        delete card;

    const bool listed = loading || !faces.isEmpty();
    m_scroll->setVisible(listed);
    m_hint->setVisible(listed);
    m_messageLabel->setVisible(!listed);
    if (!listed) {
        const std::shared_ptr<Photo> photo = m_state.current();
        m_messageLabel->setText(!message.isEmpty() ? message
                : photo && isVideo(*photo)
                ? QStringLiteral("En los vídeos no se buscan caras.")
                : QStringLiteral("No se han encontrado caras en esta imagen."));
        return;
    }
    if (!faces.isEmpty()) {
        m_summaryBox = new QWidget(this);
        auto *padding = new QVBoxLayout(m_summaryBox);
        // No margin below, because the card column brings its own 10 pixels at the top.
        padding->setContentsMargins(10, 10, 10, 0);
        m_summary = new FaceSummary(faces, m_state.preferences(), m_summaryBox);
        padding->addWidget(m_summary);
        m_body->insertWidget(0, m_summaryBox);
    }
    auto *column = static_cast<QVBoxLayout *>(m_cardColumn->layout());
    const std::shared_ptr<Photo> photo = m_state.current();
    for (qsizetype i = 0; i < faces.size(); ++i) {
        auto *card = new FaceCard(faces[i], m_state.preferences(), m_cardColumn);
        const FaceCloseup face = faces[i];
        connect(card, &QAbstractButton::clicked, this,
            [this, photo, i, face] { onCardClicked(photo, int(i), face); });
        // At index i the card lands after the earlier ones and before the stretch.
        column->insertWidget(int(i), card);
    }
}

void FacePanel::onCardClicked(
    const std::shared_ptr<Photo> &photo, int index, const FaceCloseup &face)
{
    // The cycle records which card was clicked, counted from zero, and is set before the target,
    // so whatever reacts to the target finds it up to date.
    if (photo)
        m_state.setFaceCycle({ photo->previewURL(), index });
    // A fresh id for each click makes a second click on the same face a different target.
    m_state.setFaceTarget(FocusTarget { QUuid::createUuid(), face.point, 100, face.height });
}
