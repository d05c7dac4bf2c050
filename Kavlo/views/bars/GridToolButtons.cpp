/*
 * Draws the pair of grid tools and turns a click into a change of the application state. Neither
 * button remembers whether it is selected: each compares its tool with the state's when it paints.
 * A click goes through choose to the state, and the state's change signal comes back to refresh,
 * which repaints both, so a change made elsewhere shows in the same way. The state is held by
 * reference and has to outlive the buttons.
 */
#include "views/bars/GridToolButtons.h"

#include "model/AppState.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace {

class ToolButton final : public QAbstractButton
{
public:
    ToolButton(GridTool tool, const AppState &state, const QString &symbol, QWidget *parent)
        : QAbstractButton(parent)
        , m_tool(tool)
        , m_state(state)
        , m_symbol(symbol)
    {
        // With the row's margins and spacing of 2, two such buttons give a group of 62 by 26: 2 +
        // 28 + 2 + 28 + 2 across, 2 + 22 + 2 down.
        setFixedSize(28, 22);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool selected = m_state.gridTool() == m_tool;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accentColor());
            painter.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        // Inert outside the grid: the whole group is dimmed, the fill stays.
        if (!isEnabled())
            painter.setOpacity(0.5);
        painter.setPen(selected ? QColor(Qt::white) : secondaryTextColor());
        // 13 points tall; the icon font has one weight, so it is not drawn medium.
        painter.setFont(Symbol::font(SymbolDrawing::pixels(13)));
        painter.drawText(rect(), Qt::AlignCenter, Symbol::glyph(m_symbol));
    }

private:
    GridTool m_tool;
    const AppState &m_state;
    QString m_symbol;
};

} // namespace

GridToolButtons::GridToolButtons(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("GridToolButtons"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    m_arrow = new ToolButton(GridTool::arrow, m_state, QStringLiteral("cursorarrow"), this);
    m_arrow->setObjectName(QStringLiteral("ArrowTool"));
    m_arrow->setToolTip(QStringLiteral("Flecha: clic para seleccionar (L)"));
    m_loupe = new ToolButton(GridTool::loupe, m_state, QStringLiteral("magnifyingglass"), this);
    m_loupe->setObjectName(QStringLiteral("LoupeTool"));
    m_loupe->setToolTip(
        QStringLiteral("Lupa: mantén pulsado el clic sobre una miniatura para verla ampliada (L)"));
    layout->addWidget(m_arrow);
    layout->addWidget(m_loupe);
    connect(m_arrow, &QAbstractButton::clicked, this, [this] { choose(GridTool::arrow); });
    connect(m_loupe, &QAbstractButton::clicked, this, [this] { choose(GridTool::loupe); });
    connect(&m_state, &AppState::gridToolChanged, this, &GridToolButtons::refresh);
    connect(&m_state, &AppState::modeChanged, this, &GridToolButtons::refresh);
    // No signal has arrived yet, so this sets the first enabled state.
    refresh();
}

QAbstractButton *GridToolButtons::button(GridTool tool) const
{
    return tool == GridTool::arrow ? m_arrow : m_loupe;
}

void GridToolButtons::choose(GridTool tool)
{
    // The state is asked to toggle, not to take a given tool. Without this check, a click on the
    // current tool would switch away from it.
    if (m_state.gridTool() != tool)
        m_state.toggleGridTool();
}

void GridToolButtons::refresh()
{
    // Disabling the group disables its child buttons too, which is what their isEnabled() sees
    // while painting.
    setEnabled(m_state.mode() == ViewMode::grid);
    // A change of tool leaves the enabled state as it was, so the repaint has to be asked for: one
    // button loses the fill and the other gains it.
    m_arrow->update();
    m_loupe->update();
}

void GridToolButtons::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.06f));
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
}
