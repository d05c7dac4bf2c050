/*
 * Lays out, measures and paints a message pill with an optional link. The look chosen at
 * construction fixes the font, the padding and the shadow's room; the last two become the layout's
 * margins, and painting takes the shadow's room off again to find the pill. Sizing reads the
 * current message and whether the link is hidden, so a toast must be set before its size is asked
 * for. A click on the link clears the toast in the shared state and then hands the files to the
 * revealer.
 */
#include "views/window/ToastView.h"

#include "fileops/FileReveal.h"
#include "model/CoreState.h"
#include "views/common/Accent.h"
#include "views/common/ElidedLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>

#include <algorithm>

ToastView::Look ToastView::look(bool compact)
{
    Look look;
    if (compact) {
        look.fontPoints = 12;
        look.paddingX = 12;
        look.paddingY = 4;
        look.radius = 7;
        look.fill = accentColor();
        look.fill.setAlphaF(0.18f);
        look.border = QColor::fromRgbF(1, 1, 1, 0.08f);
        look.shadow = 0;
    } else {
        // Font, padding and radius keep the defaults of Look, so changing those defaults alters
        // the full pill and not the compact one, which sets every field itself.
        look.fill = QColor::fromRgbF(0, 0, 0, 0.85f);
        look.border = QColor::fromRgbF(1, 1, 1, 0.12f);
        look.shadow = 10;
    }
    return look;
}

// The default revealer and m_state both refer to `state`, which must therefore outlive the widget.
ToastView::ToastView(CoreState &state, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_compact(compact)
    , m_look(look(compact))
    , m_revealer([&state](const QStringList &paths) { FileReveal::show(state, paths); })
{
    setObjectName(QStringLiteral("ToastView"));
    setAttribute(Qt::WA_TranslucentBackground);
    QFont font = this->font();
    font.setPointSizeF(m_look.fontPoints);
    font.setWeight(QFont::Medium);
    // The message label inherits this font, and sizeFor measures with it; the two must agree or
    // the computed width would not suit the text.
    setFont(font);

    auto *row = new QHBoxLayout(this);
    // Room for the shadow all around the pill; the window places the pill's bottom edge
    // (`shadowRoom` above the widget's) at its distance from its own.
    row->setContentsMargins(m_look.shadow + m_look.paddingX, m_look.shadow + m_look.paddingY,
        m_look.shadow + m_look.paddingX, m_look.shadow + m_look.paddingY);
    row->setSpacing(12);
    if (compact) {
        m_message = new ElidedLabel(this);
    } else {
        m_message = new QLabel(this);
        // A message with angle brackets, as in a file name, is shown as written instead of being
        // read as markup.
        m_message->setTextFormat(Qt::PlainText);
        m_message->setWordWrap(true);
    }
    row->addWidget(m_message, 1);

    m_reveal = new QPushButton(QStringLiteral("Mostrar en el gestor de archivos"), this);
    m_reveal->setFlat(true);
    // A click on the link leaves the keyboard focus where it was.
    m_reveal->setFocusPolicy(Qt::NoFocus);
    m_reveal->setCursor(Qt::PointingHandCursor);
    m_reveal->setFont(font);
    m_reveal->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; padding: 0; background: transparent; color: palette(link); }"
        "QPushButton:hover { text-decoration: underline; }"));
    row->addWidget(m_reveal);
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        // One request with every file; the toast goes first, whatever becomes of the request,
        // so that a toast saying it failed stays.
        const QStringList files = m_toast.reveal;
        // The files are copied beforehand because setToast overwrites m_toast, which clearing or
        // replacing the state's toast may bring about before the revealer runs.
        m_state.setToast(std::nullopt);
        m_revealer(files);
    });
    m_reveal->hide();
}

void ToastView::setRevealer(Revealer revealer)
{
    m_revealer = std::move(revealer);
}

void ToastView::setToast(const Toast &toast)
{
    m_toast = toast;
    m_message->setText(toast.message);
    m_reveal->setVisible(!toast.reveal.isEmpty());
    updateGeometry();
    update();
}

QString ToastView::message() const
{
    return m_message->text();
}

QString ToastView::shownMessage() const
{
    if (const auto *elided = qobject_cast<const ElidedLabel *>(m_message))
        return elided->shown();
    return m_message->text();
}

QSize ToastView::sizeFor(int width) const
{
    const QMargins margins = layout()->contentsMargins();
    // As the wrapping label lays the text out: its ink can pass the advance by a pixel, and a
    // label given only the advance breaks a short message onto two lines.
    const int text = std::max(fontMetrics().horizontalAdvance(m_toast.message),
        fontMetrics()
            .boundingRect(
                QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::TextWordWrap, m_toast.message)
            .width());
    // In the full look each margin is 10 + 16 = 26, so a text 200 wide needs 252. A link 150 wide
    // adds the spacing of 12 and makes it 414; in a room of 300 the result is 300 wide.
    int oneLine = margins.left() + text + margins.right();
    // isHidden() tells whether the link itself was hidden. isVisible() would also be false while
    // the toast is not yet on screen, and the link would be left out of the measure.
    if (!m_reveal->isHidden())
        oneLine += layout()->spacing() + m_reveal->sizeHint().width();
    const int shown = std::max(0, std::min(oneLine, width));
    // A wrapping label makes the height depend on the width, so it is asked for at the width just
    // settled.
    return QSize(shown, hasHeightForWidth() ? heightForWidth(shown) : sizeHint().height());
}

QRect ToastView::pillRect() const
{
    return rect().adjusted(m_look.shadow, m_look.shadow, -m_look.shadow, -m_look.shadow);
}

void ToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = pillRect();
    // The shadow: black at 33 % in all, fading over its room, no offset.
    for (int ring = m_look.shadow; ring > 0; ring -= 2) {
        // With a shadow of 10 the rings reach 10, 8, 6, 4 and 2 pixels out. They overlap, so the
        // dark builds up towards the pill. With a shadow of 0 the loop does not run and the
        // division by it is not reached.
        QPainterPath halo;
        halo.addRoundedRect(
            pill.adjusted(-ring, -ring, ring, ring), m_look.radius + ring, m_look.radius + ring);
        painter.fillPath(halo, QColor::fromRgbF(0, 0, 0, float(0.33 * 2 / m_look.shadow / 2)));
    }
    QPainterPath shape;
    shape.addRoundedRect(pill, m_look.radius, m_look.radius);
    painter.fillPath(shape, m_look.fill);
    QPainterPath edge;
    // A stroke is centred on its path: half a pixel inwards keeps the one-pixel border within the
    // pill.
    edge.addRoundedRect(
        pill.adjusted(0.5, 0.5, -0.5, -0.5), m_look.radius - 0.5, m_look.radius - 0.5);
    painter.strokePath(edge, QPen(m_look.border, 1));
}

ToastView::Fade ToastView::makeFade(ToastView &toast, QObject *owner)
{
    Fade fade;
    // The toast owns the effect, and setting another one deletes it, so a second call for the same
    // toast invalidates the first Fade's opacity pointer. The start and end values are left to the
    // caller.
    fade.opacity = new QGraphicsOpacityEffect(&toast);
    toast.setGraphicsEffect(fade.opacity);
    fade.animation = new QPropertyAnimation(fade.opacity, "opacity", owner);
    fade.animation->setDuration(150);
    fade.animation->setEasingCurve(QEasingCurve::OutCubic);
    return fade;
}
