/*
 * Paints a small capsule button from the hub's live values, of which it keeps no copy. The hub
 * signals it listens to lead to sync(), which updates visibility and tooltip and asks for a new
 * layout and a repaint; sizeHint() and paintEvent() then read the hub again. Those two step
 * through the same paddings, dot, symbol and count, so a change to the arrangement in one needs
 * the same change in the other.
 */
#include "tether/ui/CameraPill.h"

#include "model/CoreState.h"
#include "model/SheetKind.h"
#include "platform/colors/SystemColors.h"
#include "platform/workspace/Workspace.h"
#include "tether/CameraHub.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kPaddingX = 10;
constexpr int kPaddingY = 6;
constexpr int kSpacing = 6;
constexpr int kDot = 7;

QColor green(qreal alpha = 1)
{
    QColor color = SystemColors::green();
    color.setAlphaF(alpha);
    return color;
}

// The symbol as tall as the count's 12 points.
int symbolSide()
{
    return SymbolDrawing::pixels(12);
}

} // namespace

CameraPill::CameraPill(CoreState &state, CameraHub *hub, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
    , m_hub(hub ? *hub : CameraHub::shared())
{
    setObjectName(QStringLiteral("CameraPill"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With a sheet already open the click does nothing, so that sheet is not replaced.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_state.activeSheet())
            m_state.setActiveSheet(SheetKind::camera);
    });
    // The braced list needs one common pointer type, so a signal with a different signature would
    // have to be connected separately.
    for (const auto signal : { &CameraHub::usbOnChanged, &CameraHub::wifiOnChanged,
             &CameraHub::receivedChanged, &CameraHub::destinationChanged })
        connect(&m_hub, signal, this, &CameraPill::sync);
    // The signals tell only of later changes, so the values the hub holds now are read here.
    sync();
}

QString CameraPill::symbol() const
{
    return m_hub.usbOn() ? QStringLiteral("camera.fill") : QStringLiteral("wifi");
}

QColor CameraPill::fillColor() const
{
    return QColor::fromRgbF(1, 1, 1, m_hover ? 0.14f : 0.08f);
}

// The count's digits keep one width in the desktop's UI fonts (tabular by default; this Qt has
// no font features to ask for them), so a growing count never makes the pill wobble.
QFont CameraPill::countFont() const
{
    QFont font = this->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize CameraPill::sizeHint() const
{
    const QFontMetrics metrics(countFont());
    const int count = metrics.horizontalAdvance(QString::number(m_hub.received()));
    const int height = std::max({ kDot, symbolSide(), metrics.height() });
    // The fixed parts of the width add up to 10 + 7 + 6 + 6 + 10 = 39 pixels; the symbol and the
    // count come on top.
    return QSize(kPaddingX + kDot + kSpacing + symbolSide() + kSpacing + count + kPaddingX,
        height + 2 * kPaddingY);
}

void CameraPill::sync()
{
    setVisible(m_hub.usbOn() || m_hub.wifiOn());
    const QString name
        = m_hub.destination() ? Workspace::displayName(*m_hub.destination()) : QString();
    const QString tip = QStringLiteral("Recibiendo de la cámara en «") + name + QStringLiteral("»");
    setToolTip(PlainText::toolTip(tip));
    // A tenth image adds a digit, so the layout must ask for the width again; update() covers the
    // changes that leave the size as it was.
    updateGeometry();
    update();
}

void CameraPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A pen 1 wide straddles its path, so the inset keeps the outline inside the widget: at height
    // 30 the path runs from 0.5 to 29.5 and the stroke from 0 to 30.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    painter.fillPath(path, fillColor());
    painter.setPen(QPen(green(0.5), 1));
    painter.drawPath(path);

    const qreal middle = height() / 2.0;
    qreal x = kPaddingX;
    painter.setPen(Qt::NoPen);
    painter.setBrush(green());
    painter.drawEllipse(QRectF(x, middle - kDot / 2.0, kDot, kDot));
    x += kDot + kSpacing;
    painter.drawPixmap(QPointF(x, middle - symbolSide() / 2.0),
        Symbol::pixmap(symbol(), Qt::white, symbolSide(), devicePixelRatioF()));
    x += symbolSide() + kSpacing;
    painter.setPen(Qt::white);
    painter.setFont(countFont());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
        QString::number(m_hub.received()));
}

void CameraPill::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CameraPill::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
