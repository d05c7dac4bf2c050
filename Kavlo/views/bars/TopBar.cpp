#include "views/bars/TopBar.h"

#include "model/CoreState.h"
#include "views/bars/FilterBar.h"
#include "views/bars/GridLookButtons.h"
#include "views/bars/GridToolButtons.h"
#include "views/bars/RecentsButton.h"
#include "views/bars/SortMenu.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/Symbol.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

TopBar::Parts &parts()
{
    static TopBar::Parts made;
    return made;
}

constexpr double kMinimumSize = 110;
constexpr double kMaximumSize = 320;
constexpr double kStep = 10;
// The spacing between the bar's items, and the least it comes down to in a narrow window.
constexpr int kSpacing = 18;
constexpr int kTightSpacing = 8;

// A flexible space. The gaps on either side of it are at least 8 points each, so it needs no
// width of its own to keep its neighbours 8 points apart.
QWidget *flexibleSpace(QWidget *parent)
{
    auto *space = new QWidget(parent);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return space;
}

QToolButton *sizeButton(const QString &symbol, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(Symbol::icon(symbol, secondaryTextColor(), 18));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(toolTip);
    return button;
}

QLabel *applicationIcon(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("ApplicationIcon"));
    label->setToolTip(QStringLiteral("Kavlo · by Morvek"));
    label->setFixedSize(42, 42);
    const qreal ratio = parent->devicePixelRatioF();
    QPixmap pixmap;
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull())
        pixmap = icon.pixmap(QSize(42, 42), ratio);
    else
        pixmap = Symbol::pixmap(QStringLiteral("photo.stack"), accentColor(), 42, ratio);
    label->setPixmap(pixmap);
    // It reaches into the bar's vertical padding.
    label->setContentsMargins(0, 0, 0, 0);
    return label;
}

} // namespace

TopBar::TopBar(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("TopBar"));
    // The 34-point tiles with 12 points above and below. The 42-point icon reaches 6 points
    // into that padding, so the row keeps only 6 above and below and centres the rest.
    setFixedHeight(kHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 6, 18, 6);
    layout->setSpacing(kSpacing);

    // The icon, then the buttons 6 points closer to it than the bar's spacing.
    m_lead = new QWidget(this);
    m_lead->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *lead = new QHBoxLayout(m_lead);
    lead->setContentsMargins(0, 0, 0, 0);
    lead->setSpacing(12);
    lead->addWidget(applicationIcon(m_lead));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (parts().settingsButton)
        buttons->addWidget(parts().settingsButton(m_state, m_lead));
    buttons->addWidget(new RecentsButton(m_state, m_lead));
    // Its pulse ring and beat are drawn past the lead group, over the bar: in the row it takes
    // only its tile, spaced like the others.
    if (parts().launcherButton)
        buttons->addWidget(parts().launcherButton(m_state, m_lead, this));
    if (parts().cameraPill)
        buttons->addWidget(parts().cameraPill(m_state, m_lead));
    lead->addLayout(buttons);
    layout->addWidget(m_lead);

    m_sortMenu = new SortMenu(m_state.app(), this);
    QWidget *sortPlace = addMovable(m_sortMenu, layout);
    m_spaces << flexibleSpace(this);
    layout->addWidget(m_spaces.last());
    m_filterBar = new FilterBar(m_state.app(), this);
    layout->addWidget(m_filterBar);
    m_spaces << flexibleSpace(this);
    layout->addWidget(m_spaces.last());

    QWidget *search = parts().quickSearch ? parts().quickSearch(m_state, this) : nullptr;
    QWidget *searchPlace = search ? addMovable(search, layout) : nullptr;

    m_gridTools = new GridToolButtons(m_state.app(), this);
    QWidget *toolsPlace = addMovable(m_gridTools, layout);

    auto *look = new GridLookButtons(m_state.preferences(), this);
    QWidget *lookPlace = addMovable(look, layout);

    auto *sizeControl = new QWidget(this);
    sizeControl->setObjectName(QStringLiteral("ThumbSizeControl"));
    auto *sizeRow = new QHBoxLayout(sizeControl);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(6);
    m_smaller = sizeButton(
        QStringLiteral("square.grid.3x3"), QStringLiteral("Miniaturas más pequeñas"), sizeControl);
    m_slider = new QSlider(Qt::Horizontal, sizeControl);
    m_slider->setObjectName(QStringLiteral("ThumbSizeSlider"));
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setRange(int(kMinimumSize), int(kMaximumSize));
    m_slider->setFixedWidth(110);
    m_larger = sizeButton(
        QStringLiteral("square.grid.2x2"), QStringLiteral("Miniaturas más grandes"), sizeControl);
    sizeRow->addWidget(m_smaller);
    sizeRow->addWidget(m_slider);
    sizeRow->addWidget(m_larger);
    QWidget *sizePlace = addMovable(sizeControl, layout);

    m_overflowButton = new QToolButton(this);
    m_overflowButton->setObjectName(QStringLiteral("TopBarOverflow"));
    m_overflowButton->setText(QStringLiteral("»"));
    QFont overflowFont = m_overflowButton->font();
    overflowFont.setPointSizeF(12);
    overflowFont.setWeight(QFont::DemiBold);
    m_overflowButton->setFont(overflowFont);
    m_overflowButton->setAutoRaise(true);
    m_overflowButton->setFocusPolicy(Qt::NoFocus);
    m_overflowButton->setToolTip(QStringLiteral("Más controles"));
    m_overflowButton->hide();
    layout->addWidget(m_overflowButton);
    connect(m_overflowButton, &QToolButton::clicked, this, &TopBar::showOverflowPanel);

    m_overflowPanel = new QFrame(this, Qt::Popup);
    m_overflowPanel->setObjectName(QStringLiteral("TopBarOverflowPanel"));
    m_overflowPanel->setFrameShape(QFrame::StyledPanel);
    auto *panelColumn = new QVBoxLayout(m_overflowPanel);
    panelColumn->setContentsMargins(12, 10, 12, 10);
    panelColumn->setSpacing(10);
    // A group in the panel that changes its width may now fit in the bar again.
    m_overflowPanel->installEventFilter(this);

    // The order in which groups leave the bar: the least used first.
    m_movables = { { look, lookPlace }, { sizeControl, sizePlace }, { m_gridTools, toolsPlace },
        { m_sortMenu, sortPlace } };
    if (search)
        m_movables.append(Movable { search, searchPlace });

    connect(m_smaller, &QAbstractButton::clicked, this,
        [this] { m_state.setCellSize(smallerSize(m_state.cellSize())); });
    connect(m_larger, &QAbstractButton::clicked, this,
        [this] { m_state.setCellSize(largerSize(m_state.cellSize())); });
    // Only a move of the slider by the user sets the size; syncSlider() moves it silently.
    connect(m_slider, &QSlider::valueChanged, this,
        [this](int value) { m_state.setCellSize(double(value)); });
    connect(&m_state, &CoreState::cellSizeChanged, this, &TopBar::syncSlider);
    syncSlider();
    m_fit.spacing = kSpacing;
}

void TopBar::setParts(Parts made)
{
    parts() = std::move(made);
}

QWidget *TopBar::addMovable(QWidget *group, QHBoxLayout *row)
{
    // The group sits in a place of its own, which stays in the row while the group is away.
    auto *place = new QWidget(this);
    // As wide as its group: the extra room goes to the flexible spaces only.
    place->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *box = new QHBoxLayout(place);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(group);
    row->addWidget(place);
    m_places.append(place);
    return place;
}

QList<QWidget *> TopBar::overflowOrder() const
{
    QList<QWidget *> groups;
    for (const Movable &movable : m_movables)
        groups.append(movable.group);
    return groups;
}

QList<QWidget *> TopBar::overflowed() const
{
    return overflowOrder().mid(0, m_fit.moved);
}

bool TopBar::event(QEvent *event)
{
    // An item changed its width (the focus filter's label, the sort menu's title).
    if (event->type() == QEvent::LayoutRequest)
        fit();
    return QWidget::event(event);
}

void TopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

bool TopBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_overflowPanel && event->type() == QEvent::LayoutRequest)
        fit();
    return QWidget::eventFilter(watched, event);
}

TopBar::Fit TopBar::fitFor(int width) const
{
    const QMargins margins = layout()->contentsMargins();
    const int frame = margins.left() + margins.right();
    // Widgets of fixed width report it; the others are given their preferred width.
    const auto widthOf = [](const QWidget *widget) {
        return std::clamp(
            widget->sizeHint().width(), widget->minimumWidth(), widget->maximumWidth());
    };
    // The room the bar takes with `moved` groups in the panel, the filter bar in one form, and
    // the gaps still to add.
    const auto measure = [&](bool compact, int moved, int &gaps) {
        int items = 2 + int(m_spaces.size());
        int total = frame + widthOf(m_lead) + m_filterBar->widthFor(compact);
        for (const QWidget *space : m_spaces)
            total += space->minimumWidth();
        for (int i = moved; i < m_movables.size(); ++i) {
            total += widthOf(m_movables.at(i).group);
            ++items;
        }
        if (moved > 0) {
            total += widthOf(m_overflowButton);
            ++items;
        }
        gaps = items - 1;
        return total;
    };
    // The widest gap, up to the full spacing, with which it fits; none when not even the tight
    // one does.
    const auto spacingFor = [width](int total, int gaps) -> std::optional<int> {
        if (total + gaps * kTightSpacing > width)
            return std::nullopt;
        return std::min(kSpacing, (width - total) / std::max(gaps, 1));
    };

    int gaps = 0;
    int total = measure(false, 0, gaps);
    if (const std::optional<int> spacing = spacingFor(total, gaps))
        return { *spacing, false, 0 };
    for (int moved = 0; moved <= m_movables.size(); ++moved) {
        total = measure(true, moved, gaps);
        if (const std::optional<int> spacing = spacingFor(total, gaps))
            return { *spacing, true, moved };
    }
    return { kTightSpacing, true, int(m_movables.size()) };
}

void TopBar::fit()
{
    apply(fitFor(width()));
}

void TopBar::apply(const Fit &fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    m_filterBar->setCompact(fit.compact);
    auto *panelColumn = static_cast<QVBoxLayout *>(m_overflowPanel->layout());
    for (int i = 0; i < m_movables.size(); ++i) {
        const Movable &movable = m_movables.at(i);
        const bool away = i < fit.moved;
        const bool inPanel = movable.group->parentWidget() == m_overflowPanel;
        // A control that had the keyboard focus lets it go before its group moves: hidden, it
        // would hand the focus on to the next control, the search field, which then opens wide
        // and pushes the sort menu and itself out of a bar that had room for them.
        QWidget *focused = QApplication::focusWidget();
        if (away != inPanel && focused && movable.group->isAncestorOf(focused))
            focused->clearFocus();
        if (away && !inPanel) {
            panelColumn->addWidget(movable.group);
        } else if (!away && inPanel) {
            panelColumn->removeWidget(movable.group);
            movable.place->layout()->addWidget(movable.group);
        }
        movable.group->show();
        movable.place->setVisible(!away);
    }
    // The panel lists its groups in the bar's order, left to right.
    for (QWidget *place : std::as_const(m_places)) {
        for (const Movable &movable : std::as_const(m_movables)) {
            if (movable.place == place && movable.group->parentWidget() == m_overflowPanel) {
                panelColumn->removeWidget(movable.group);
                panelColumn->addWidget(movable.group, 0, Qt::AlignLeft);
            }
        }
    }
    m_overflowButton->setVisible(fit.moved > 0);
    if (fit.moved == 0)
        m_overflowPanel->hide();
    else if (m_overflowPanel->isVisible())
        m_overflowPanel->adjustSize();
    layout()->setSpacing(fit.spacing);
}

void TopBar::showOverflowPanel()
{
    m_overflowPanel->adjustSize();
    // Under the button, its right edge at the button's, within the screen.
    QPoint at = m_overflowButton->mapToGlobal(
        QPoint(m_overflowButton->width() - m_overflowPanel->width(), m_overflowButton->height()));
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        at.setX(std::clamp(at.x(), available.left(),
            std::max(available.left(), available.right() - m_overflowPanel->width())));
    }
    m_overflowPanel->move(at);
    m_overflowPanel->show();
}

double TopBar::smallerSize(double size)
{
    return std::max(size - kStep, kMinimumSize);
}

double TopBar::largerSize(double size)
{
    return std::min(size + kStep, kMaximumSize);
}

void TopBar::syncSlider()
{
    const double size = m_state.cellSize();
    const int position = std::isfinite(size)
        ? int(std::lround(std::clamp(size, kMinimumSize, kMaximumSize)))
        : int(kMinimumSize);
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(position);
}
