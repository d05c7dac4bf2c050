#include "views/bars/StarFilter.h"

#include "fileops/FileOpsDialogs.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "views/common/Symbol.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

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
        if (m_filter.hover() == m_index)
            m_filter.setHover(std::nullopt);
    }
    void paintEvent(QPaintEvent *) override
    {
        const bool lit = m_filter.shown() >= m_index;
        QColor color;
        if (!lit)
            color = QColor::fromRgbF(1, 1, 1, 0.32f);
        else if (m_filter.hover() && m_index > m_filter.minimum())
            color = withAlpha(StarFilter::starGold(), 0.6);
        else
            color = StarFilter::starGold();
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(color);
        painter.setFont(Symbol::font(14));
        painter.drawText(rect(), Qt::AlignCenter,
            Symbol::glyph(lit ? QStringLiteral("star.fill") : QStringLiteral("star")));
    }

private:
    static QColor withAlpha(QColor color, double alpha)
    {
        color.setAlphaF(float(alpha));
        return color;
    }

    StarFilter &m_filter;
    int m_index;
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
    connect(&m_state, &AppState::filterChanged, this, [this] {
        update();
        for (QAbstractButton *star : std::as_const(m_stars))
            star->update();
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
    for (QAbstractButton *button : std::as_const(m_stars))
        button->update();
}

int StarFilter::minimum() const
{
    return m_state.filter().minRating;
}

int StarFilter::shown() const
{
    return m_hover.value_or(minimum());
}

QString StarFilter::toolTipFor(int star) const
{
    if (star == minimum())
        return QStringLiteral("Quitar el filtro de estrellas");
    int count = 0;
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        if (photo->rating() >= star)
            ++count;
    }
    return QString(star, QChar(0x2605)) + (star == 5 ? QString() : QStringLiteral(" o más"))
        + QStringLiteral(" — ") + imagesCountText(count);
}

void StarFilter::clickStar(int star)
{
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
    QColor fill = minimum() > 0 ? starGold() : QColor(Qt::white);
    fill.setAlphaF(minimum() > 0 ? 0.16f : 0.06f);
    painter.setBrush(fill);
    const QRectF box = QRectF(rect());
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}
