#include "navigation/ui/FolderRow.h"

#include "model/AppState.h"
#include "navigation/FolderPath.h"
#include "navigation/ui/FolderColors.h"
#include "navigation/ui/FolderContextMenu.h"
#include "navigation/ui/SymbolDrawing.h"
#include "views/Accent.h"

#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

using SymbolDrawing::white;

namespace {

constexpr int kPadX = 4;
constexpr int kPadY = 2;
constexpr int kSpacing = 4;
constexpr int kIndent = 14;
constexpr int kChevronWidth = 12;
constexpr int kChevronHeight = 16;
constexpr int kSymbolWidth = 20;
constexpr int kEjectSize = 16;
constexpr int kBadge = 19;
constexpr double kCornerRadius = 5;

QColor mix(const QColor &from, const QColor &to, double amount)
{
    const double t = qBound(0.0, amount, 1.0);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor secondaryColor()
{
    return white(0.55);
}

QColor primaryLabelColor(const QWidget &widget)
{
    return widget.palette().color(QPalette::WindowText);
}

QString deniedToolTip()
{
    return QStringLiteral("El sistema no da permiso a Kavlo para leer esta carpeta");
}

} // namespace

QString volumeRowSymbol(const QString &icon)
{
    if (icon == QLatin1String("internaldrive") || icon == QLatin1String("externaldrive")
        || icon == QLatin1String("sdcard"))
        return icon + QStringLiteral(".fill");
    if (icon == QLatin1String("network"))
        return QStringLiteral("server.rack");
    return icon;
}

FolderRow::FolderRow(AppState &state, FolderNode::Ptr node, int depth, SidebarRole role,
                     QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_node(std::move(node))
    , m_depth(depth)
    , m_role(role)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverAmount = value.toDouble();
        update();
    });
    const auto repaint = [this] { update(); };
    FolderNode *folder = m_node.get();
    connect(folder, &FolderNode::childrenChanged, this, repaint);
    connect(folder, &FolderNode::expandedChanged, this, repaint);
    connect(folder, &FolderNode::accessDeniedChanged, this, repaint);
    connect(folder, &FolderNode::ejectableChanged, this, repaint);
    connect(folder, &FolderNode::customFavoriteChanged, this, repaint);
    connect(&m_state, &AppState::folderChanged, this, repaint);
}

FolderRow::~FolderRow() = default;

bool FolderRow::isCurrent() const
{
    return m_state.folder() && FolderPath::same(*m_state.folder(), m_node->url());
}

bool FolderRow::hoverLit() const
{
    return m_hovering && !isCurrent();
}

QString FolderRow::symbolName() const
{
    if (m_node->accessDenied())
        return QStringLiteral("lock.fill");
    switch (m_role) {
    case SidebarRole::disk:
        return volumeRowSymbol(m_node->icon());
    case SidebarRole::favorite:
        return m_node->icon() == QLatin1String("star") ? QStringLiteral("star.fill")
                                                        : m_node->icon();
    case SidebarRole::folder:
        break;
    }
    return QStringLiteral("folder");
}

QColor FolderRow::symbolColor() const
{
    const bool current = isCurrent();
    const double lit = current ? 0.0 : m_hoverAmount;
    if (m_node->accessDenied())
        return current ? QColor(Qt::white) : QColor(255, 149, 0);
    switch (m_role) {
    case SidebarRole::disk:
        return current ? QColor(Qt::white) : mix(white(0.88), white(1), lit);
    case SidebarRole::favorite:
        return current ? QColor(Qt::white) : mix(accentLightColor(), white(1), lit);
    case SidebarRole::folder:
        break;
    }
    return current ? QColor(Qt::white) : mix(white(0.5), accentLightColor(), lit);
}

QColor FolderRow::nameColor() const
{
    if (isCurrent())
        return Qt::white;
    const QColor rest = m_role == SidebarRole::folder ? white(0.78) : primaryLabelColor(*this);
    return mix(rest, white(1), m_hoverAmount);
}

QColor FolderRow::fillColor() const
{
    if (isCurrent())
        return accentDeepColor();
    return mix(withAlpha(accentSoftColor(), 0), accentSoftColor(), m_hoverAmount);
}

int FolderRow::contentLeft() const
{
    return kPadX + m_depth * kIndent;
}

QRect FolderRow::chevronRect() const
{
    return QRect(contentLeft(), (height() - kChevronHeight) / 2, kChevronWidth, kChevronHeight);
}

bool FolderRow::chevronActive() const
{
    // A node never listed may have subfolders; one listed empty has none.
    return !(m_node->children() && m_node->children()->isEmpty());
}

QRect FolderRow::symbolRect() const
{
    return QRect(contentLeft() + kChevronWidth + kSpacing, 0, kSymbolWidth, height());
}

QRect FolderRow::ejectRect() const
{
    if (!m_node->ejectable())
        return {};
    return QRect(width() - kPadX - kEjectSize, (height() - kEjectSize) / 2, kEjectSize, kEjectSize);
}

QString FolderRow::toolTipAt(const QPoint &point) const
{
    if (ejectRect().contains(point))
        return QStringLiteral("Expulsar");
    if (m_node->accessDenied() && symbolRect().contains(point))
        return deniedToolTip();
    return {};
}

QSize FolderRow::sizeHint() const
{
    const QFontMetrics metrics(SymbolDrawing::uiFont(13));
    const int height = qMax(qMax(kBadge, kChevronHeight), metrics.height()) + 2 * kPadY;
    return QSize(contentLeft() + kChevronWidth + kSpacing + kSymbolWidth + kSpacing
                     + metrics.horizontalAdvance(m_node->name()) + kSpacing + kEjectSize + kPadX,
                 height);
}

QSize FolderRow::minimumSizeHint() const
{
    return QSize(contentLeft() + kChevronWidth + kSymbolWidth + 3 * kSpacing, sizeHint().height());
}

void FolderRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool current = isCurrent();
    const QRectF area = QRectF(rect());

    // Background: the fill, the brightening of the open folder's row, the hover border.
    QPainterPath shape;
    shape.addRoundedRect(area, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, fillColor());
    if (current && m_hovering)
        painter.fillPath(shape, white(0.06));
    if (!current && m_hoverAmount > 0) {
        painter.setPen(QPen(withAlpha(accentEdgeColor(), accentEdgeColor().alphaF() * m_hoverAmount), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5,
                                kCornerRadius - 0.5);
    }

    if (chevronActive()) {
        SymbolDrawing::draw(painter,
                            m_node->isExpanded() ? QStringLiteral("chevron.down")
                                                 : QStringLiteral("chevron.right"),
                            chevronRect(), secondaryColor(), 9);
    }

    const double scale = current ? 1.0 : 1.0 + 0.08 * m_hoverAmount;
    const QRectF symbolBox = symbolRect();
    if (!m_node->accessDenied() && m_role == SidebarRole::favorite) {
        // A round badge with the folder's own symbol.
        const double side = kBadge * scale;
        const QRectF badge(symbolBox.center().x() - side / 2, symbolBox.center().y() - side / 2,
                           side, side);
        const QColor fill = current ? white(0.25)
                                    : withAlpha(accentColor(), 0.32 + (0.5 - 0.32) * m_hoverAmount);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(badge);
        SymbolDrawing::draw(painter, symbolName(), badge, symbolColor(), 9.5, scale);
    } else {
        const double points = m_node->accessDenied()      ? 12
                              : m_role == SidebarRole::disk ? 13
                                                            : 12.5;
        SymbolDrawing::draw(painter, symbolName(), symbolBox, symbolColor(), points, scale);
    }

    const QRect eject = ejectRect();
    if (!eject.isNull())
        SymbolDrawing::draw(painter, QStringLiteral("eject.fill"), eject, secondaryColor(), 10);

    const int nameLeft = symbolRect().right() + 1 + kSpacing;
    const int nameRight = (eject.isNull() ? width() - kPadX : eject.left() - kSpacing);
    const QFont font = SymbolDrawing::uiFont(13, m_role == SidebarRole::disk ? QFont::DemiBold
                                                                             : QFont::Normal);
    painter.setFont(font);
    painter.setPen(nameColor());
    const QRect nameBox(nameLeft, 0, qMax(0, nameRight - nameLeft), height());
    painter.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(m_node->name(), Qt::ElideMiddle,
                                                   nameBox.width()));
}

void FolderRow::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hoverAmount);
    m_hoverAnimation->setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation->setDuration(hovering ? 100 : 320);
    m_hoverAnimation->start();
}

void FolderRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void FolderRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void FolderRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    if (!ejectRect().isNull() && ejectRect().contains(point))
        m_pressedOn = ejectRect();
    else if (chevronActive() && chevronRect().contains(point))
        m_pressedOn = chevronRect();
    else
        m_pressedOn = rect();
    event->accept();
}

void FolderRow::mouseReleaseEvent(QMouseEvent *event)
{
    const QRect pressed = std::exchange(m_pressedOn, QRect());
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton || pressed.isNull() || !pressed.contains(point)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // The row may go away while the action runs (a sidebar rebuilt): keep the node.
    const FolderNode::Ptr node = m_node;
    if (pressed == ejectRect() && !pressed.isNull())
        m_state.ejectVolume(node);
    else if (pressed == chevronRect() && pressed != rect())
        node->toggle();
    else
        m_state.selectSidebarNode(node);
}

void FolderRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = FolderContextMenu::build(m_state, m_node, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

bool FolderRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}
