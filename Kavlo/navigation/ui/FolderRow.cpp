#include "navigation/ui/FolderRow.h"

#include "model/CoreState.h"
#include "navigation/FolderPath.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/SymbolDrawing.h"
#include "views/folders/FolderColors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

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

QColor deniedColor()
{
    return QColor(255, 149, 0);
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

FolderRow::FolderRow(const CoreState &state, FolderNode::Ptr node, int depth, SidebarRole role,
    const QRect &rect, bool hovering, double hoverAmount, std::optional<int> dropBadgeWidth,
    std::optional<double> dropAmount)
    : m_state(&state)
    , m_node(std::move(node))
    , m_depth(depth)
    , m_role(role)
    , m_rect(rect)
    , m_hovering(hovering)
    , m_hoverAmount(hoverAmount)
    , m_dropBadgeWidth(dropBadgeWidth)
    , m_dropAmount(qBound(0.0, dropAmount.value_or(dropBadgeWidth ? 1.0 : 0.0), 1.0))
{ }

int FolderRow::height()
{
    // Asked for every item of the list: measured once.
    static const int rowHeight = [] {
        const QFontMetrics metrics(SymbolDrawing::uiFont(13));
        return qMax(qMax(kBadge, kChevronHeight), metrics.height()) + 2 * kPadY;
    }();
    return rowHeight;
}

bool FolderRow::isCurrent() const
{
    return m_state->folder() && FolderPath::same(*m_state->folder(), m_node->url());
}

double FolderRow::lit() const
{
    // The open folder's row never takes the hover look.
    return isCurrent() ? 0.0 : m_hoverAmount;
}

double FolderRow::emphasis() const
{
    // Symbol and name light up under the pointer and under a drag alike.
    return qMax(m_dropAmount, lit());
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
    if (current)
        return Qt::white;
    if (m_node->accessDenied())
        return deniedColor();
    switch (m_role) {
    case SidebarRole::disk:
        return mix(white(0.88), white(1), emphasis());
    case SidebarRole::favorite:
        return mix(accentLightColor(), white(1), emphasis());
    case SidebarRole::folder:
        break;
    }
    return mix(white(0.5), accentLightColor(), emphasis());
}

double FolderRow::symbolPoints() const
{
    // The lock takes the row's own text size, as the name does.
    if (m_node->accessDenied())
        return 13;
    switch (m_role) {
    case SidebarRole::disk:
        return 13;
    case SidebarRole::favorite:
        return 9.5;
    case SidebarRole::folder:
        break;
    }
    return 12.5;
}

QColor FolderRow::nameColor(const QPalette &palette) const
{
    if (isCurrent())
        return Qt::white;
    const QColor rest
        = m_role == SidebarRole::folder ? white(0.78) : palette.color(QPalette::WindowText);
    return mix(rest, white(1), emphasis());
}

QColor FolderRow::fillColor() const
{
    const QColor dropFill = withAlpha(accentColor(), 0.42);
    if (m_dropAmount >= 1)
        return dropFill;
    const QColor rest = isCurrent()
        ? accentDeepColor()
        : mix(withAlpha(accentSoftColor(), 0), accentSoftColor(), lit());
    return mix(rest, dropFill, m_dropAmount);
}

int FolderRow::contentLeft() const
{
    // The indent is the row's first element: the spacing follows it at every depth.
    return m_rect.left() + kPadX + m_depth * kIndent + kSpacing;
}

QRect FolderRow::chevronRect() const
{
    return QRect(contentLeft(), m_rect.top() + (m_rect.height() - kChevronHeight) / 2,
        kChevronWidth, kChevronHeight);
}

bool FolderRow::chevronActive() const
{
    // A node never listed may have subfolders; one listed empty has none.
    return !(m_node->children() && m_node->children()->isEmpty());
}

QRect FolderRow::symbolRect() const
{
    return QRect(
        contentLeft() + kChevronWidth + kSpacing, m_rect.top(), kSymbolWidth, m_rect.height());
}

QRect FolderRow::ejectRect() const
{
    if (!m_node->ejectable() || isDropOn())
        return {};
    return QRect(m_rect.right() + 1 - kPadX - kEjectSize,
        m_rect.top() + (m_rect.height() - kEjectSize) / 2, kEjectSize, kEjectSize);
}

int FolderRow::dropBadgeLeft() const
{
    // The badge is the row's last element, where the eject button otherwise ends.
    return m_rect.right() + 1 - kPadX - m_dropBadgeWidth.value_or(0);
}

QString FolderRow::toolTipAt(const QPoint &point) const
{
    if (ejectRect().contains(point))
        return QStringLiteral("Expulsar");
    // The folder's permissions refuse the reading; no one program stands behind them to be
    // named, so the text speaks of the system.
    if (m_node->accessDenied() && symbolRect().contains(point))
        return QStringLiteral("El sistema no da permiso a Kavlo para leer esta carpeta");
    return {};
}

void FolderRow::paint(QPainter &painter, const QPalette &palette) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool current = isCurrent();
    const QRectF area(m_rect);

    // Background: the fill, the brightening of the open folder's row, the hover border.
    QPainterPath shape;
    shape.addRoundedRect(area, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, fillColor());
    if (current && m_hovering)
        painter.fillPath(shape, white(0.06));
    // The drop border takes the hover border's place as the drop look comes in.
    painter.setBrush(Qt::NoBrush);
    if (const double hoverEdge = lit() * (1 - m_dropAmount); hoverEdge > 0) {
        const QColor edge = withAlpha(accentEdgeColor(), accentEdgeColor().alphaF() * hoverEdge);
        painter.setPen(QPen(edge, 1));
        painter.drawRoundedRect(
            area.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
    }
    if (m_dropAmount > 0) {
        painter.setPen(QPen(withAlpha(accentLightColor(), m_dropAmount), 2));
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), kCornerRadius - 1, kCornerRadius - 1);
    }

    if (chevronActive()) {
        const QString chevron = m_node->isExpanded() ? QStringLiteral("chevron.down")
                                                     : QStringLiteral("chevron.right");
        SymbolDrawing::draw(painter, chevron, chevronRect(), secondaryTextColor(), 9);
    }

    const double scale = 1.0 + 0.08 * lit();
    const QRectF symbolBox = symbolRect();
    if (!m_node->accessDenied() && m_role == SidebarRole::favorite) {
        // A round badge with the folder's own symbol.
        const double side = kBadge * scale;
        const QRectF badge(
            symbolBox.center().x() - side / 2, symbolBox.center().y() - side / 2, side, side);
        const QColor fill
            = current ? white(0.25) : withAlpha(accentColor(), 0.32 + (0.5 - 0.32) * emphasis());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(badge);
        SymbolDrawing::draw(painter, symbolName(), badge, symbolColor(), symbolPoints(), scale);
    } else {
        SymbolDrawing::draw(painter, symbolName(), symbolBox, symbolColor(), symbolPoints(), scale);
    }

    const QRect eject = ejectRect();
    if (!eject.isNull())
        SymbolDrawing::draw(painter, QStringLiteral("eject.fill"), eject, secondaryTextColor(), 10);

    const int nameLeft = symbolRect().right() + 1 + kSpacing;
    int nameRight = m_rect.right() + 1 - kPadX;
    if (m_dropBadgeWidth)
        nameRight = dropBadgeLeft() - kSpacing;
    else if (!eject.isNull())
        nameRight = eject.left() - kSpacing;
    const QFont font
        = SymbolDrawing::uiFont(13, m_role == SidebarRole::disk ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(nameColor(palette));
    const QRect nameBox(nameLeft, m_rect.top(), qMax(0, nameRight - nameLeft), m_rect.height());
    painter.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(font).elidedText(m_node->name(), Qt::ElideMiddle, nameBox.width()));
    painter.restore();
}
