/*
 * Entering a star sets the hover, and followShown() then asks each star to compare its index with
 * shown() and fade if its lit state changed. A click takes the longer way: clickStar() applies a
 * changed filter to the state, and its filterChanged signal brings the stars and the capsule up to
 * date. The minimum is read from the state each time; only the hover is kept here.
 */
#include "views/bars/StarFilter.h"

#include "fileops/FileOpsDialogs.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

namespace {

// How long a star takes to light up or go out.
constexpr int kLightMs = 100;
// The stars' size, in points.
constexpr double kStarPoints = 12.5;

// One star, which holds no rating: it asks its parent StarFilter for the number shown and
// remembers only its own lit state and fade level.
class StarButton final : public QAbstractButton
{
public:
    StarButton(StarFilter &filter, int index)
        : QAbstractButton(&filter)
        , m_filter(filter)
        , m_index(index)
    {
        setFixedSize(19, 22);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("Star%1").arg(index));
        // Takes the current state directly, so a filter already set appears lit without a fade.
        // The filter's state reference and hover are initialised before its constructor body
        // creates the stars, so shown() can be called here.
        m_lit = m_filter.shown() >= m_index;
        m_level = m_lit ? 1 : 0;
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(kLightMs);
        m_fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_level = value.toDouble();
            update();
        });
    }

    // How far the star is lit: 0 an outline, 1 filled, in between while it changes.
    double level() const { return m_level; }

    // Lights the star or puts it out, fading from where it stands; a star already heading
    // there keeps going.
    void follow()
    {
        const bool lit = m_filter.shown() >= m_index;
        if (lit != m_lit) {
            m_lit = lit;
            // start() does nothing on a running animation, so the old fade has to be stopped
            // first. Starting at m_level avoids a jump: a star left at 0.4 fades from 0.4 back to
            // 0.
            m_fade->stop();
            m_fade->setStartValue(m_level);
            m_fade->setEndValue(lit ? 1.0 : 0.0);
            m_fade->start();
        }
        // Needed even when the lit state stays: with minimum 1 and the pointer on star 3, a click
        // raises the minimum to 3, and stars 2 and 3 turn from pale to full gold without any fade.
        update();
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            // Counted when shown: the ratings may have changed since the last drawing.
            QToolTip::showText(
                static_cast<QHelpEvent *>(event)->globalPos(), m_filter.toolTipFor(m_index), this);
            return true;
        }
        return QAbstractButton::event(event);
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        m_filter.setHover(m_index);
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        // Clears the hover only if it is still this star's, so a neighbour that has already taken
        // it keeps it.
        if (m_filter.hover() == m_index)
            m_filter.setHover(std::nullopt);
    }
    void paintEvent(QPaintEvent *) override
    {
        // Stars beyond the minimum are paler during a preview: with minimum 2 and the pointer on
        // star 4, stars 1 and 2 are full gold, 3 and 4 are at 60 %.
        const QColor gold = m_filter.hover() && m_index > m_filter.minimum()
            ? withAlpha(StarFilter::starGold(), 0.6)
            : StarFilter::starGold();
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(Symbol::font(SymbolDrawing::pixels(kStarPoints)));
        // While it changes, the outline fades out under the filled star fading in.
        if (m_level < 1) {
            painter.setOpacity(1 - m_level);
            painter.setPen(QColor::fromRgbF(1, 1, 1, 0.32f));
            painter.drawText(rect(), Qt::AlignCenter, Symbol::glyph(QStringLiteral("star")));
        }
        if (m_level > 0) {
            painter.setOpacity(m_level);
            painter.setPen(gold);
            painter.drawText(rect(), Qt::AlignCenter, Symbol::glyph(QStringLiteral("star.fill")));
        }
    }

private:
    static QColor withAlpha(QColor color, double alpha)
    {
        color.setAlphaF(float(alpha));
        return color;
    }

    StarFilter &m_filter;
    int m_index;
    bool m_lit = false;
    double m_level = 0;
    QVariantAnimation *m_fade = nullptr;
};

} // namespace

StarFilter::StarFilter(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("StarFilter"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 0, 5, 0);
    layout->setSpacing(0);
    // The capsule hugs the stars.
    setFixedSize(5 + 5 * 19 + 5, 22);
    for (int i = 1; i <= 5; ++i) {
        auto *star = new StarButton(*this, i);
        connect(star, &QAbstractButton::clicked, this, [this, i] { clickStar(i); });
        m_stars.append(star);
        layout->addWidget(star);
    }
    // The capsule's tint depends on the minimum, so it is repainted along with the stars.
    connect(&m_state, &AppState::filterChanged, this, [this] {
        update();
        followShown();
    });
}

QColor StarFilter::starGold()
{
    return QColor::fromRgbF(1.0f, 0.77f, 0.26f);
}

void StarFilter::setHover(std::optional<int> star)
{
    if (m_hover == star)
        return;
    m_hover = star;
    followShown();
}

void StarFilter::followShown()
{
    // The cast holds because the constructor adds nothing but StarButton objects to m_stars.
    for (QAbstractButton *button : std::as_const(m_stars))
        static_cast<StarButton *>(button)->follow();
}

double StarFilter::litLevel(int star) const
{
    // The parameter hides the method of the same name, hence this->. An index outside 1 to 5 gives
    // 0.
    const QAbstractButton *button = this->star(star);
    return button ? static_cast<const StarButton *>(button)->level() : 0;
}

int StarFilter::minimum() const
{
    return m_state.filter().minRating;
}

int StarFilter::shown() const
{
    // The hover wins even when it is lower: with minimum 4 and the pointer on star 2, two stars
    // are lit.
    return m_hover.value_or(minimum());
}

QString StarFilter::toolTipFor(int star) const
{
    // Matches clickStar(), where a click on the current minimum removes it.
    if (star == minimum())
        return QStringLiteral("Quitar el filtro de estrellas");
    int count = 0;
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        if (photo->rating() >= star)
            ++count;
    }
    // For star 3 and photos rated 5, 3 and 1, this gives "★★★ o más — " followed by the text for 2
    // images. Star 5 is the last, so it has no "o más".
    return QString(star, QChar(0x2605)) + (star == 5 ? QString() : QStringLiteral(" o más"))
        + QStringLiteral(" — ") + imagesCountText(count);
}

void StarFilter::clickStar(int star)
{
    // Works on a copy of the whole filter, so its other criteria survive. With minimum 3, a click
    // on star 3 gives 0 and a click on star 4 gives 4.
    PhotoFilter filter = m_state.filter();
    filter.minRating = minimum() == star ? 0 : star;
    m_state.applyFilter(filter);
}

QAbstractButton *StarFilter::star(int i) const
{
    return i >= 1 && i <= m_stars.size() ? m_stars.at(i - 1) : nullptr;
}

void StarFilter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Gold tint while a rating filter is set, faint white otherwise; a hover alone does not change
    // it.
    QColor fill = minimum() > 0 ? starGold() : QColor(Qt::white);
    fill.setAlphaF(minimum() > 0 ? 0.16f : 0.06f);
    painter.setBrush(fill);
    const QRectF box = QRectF(rect());
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}
