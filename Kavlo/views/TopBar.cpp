/*
 * Lays out the main window's top bar and ties its size controls to the thumbnail size in AppState.
 * The two buttons and the slider write only to the state; its cellSizeChanged signal brings the
 * value back through syncSlider(), so the slider also follows changes made elsewhere. On each
 * resize, fitSpacing() works out the gaps between the items again, narrowing them when the window
 * is too small.
 */
#include "views/TopBar.h"

#include "app/KavloCommands.h"
#include "app/LauncherButton.h"
#include "app/RecentsButton.h"
#include "app/SettingsButton.h"
#include "model/AppState.h"
#include "views/Accent.h"
#include "views/ControlColors.h"
#include "views/FilterBar.h"
#include "views/GridToolButtons.h"
#include "views/GridLookButtons.h"
#include "views/RegionPlaceholder.h"
#include "views/SortMenu.h"
#include "views/Symbol.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinimumSize = 110;
constexpr double kMaximumSize = 320;
constexpr double kStep = 10;
// The spacing between the bar's items, and the least it comes down to in a narrow window.
constexpr int kSpacing = 18;
constexpr int kTightSpacing = 8;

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
    // The label takes the density of the parent's screen so that the picture is sharp there.
    // Without a window icon, a drawn symbol stands in at the same size.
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

TopBar::TopBar(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("TopBar"));
    auto *layout = new QHBoxLayout(this);
    // 12 points above and below, less the 6 the icon reaches into.
    layout->setContentsMargins(18, 6, 18, 6);
    layout->setSpacing(kSpacing);

    // The icon, then the buttons 6 points closer to it than the bar's spacing.
    auto *lead = new QHBoxLayout;
    lead->setSpacing(12);
    lead->addWidget(applicationIcon(this));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *settings = new SettingsButton(m_state, this);
    settings->setOpenSettings(&KavloCommands::showSettingsWindow);
    buttons->addWidget(settings);
    buttons->addWidget(new RecentsButton(m_state, this));
    buttons->addWidget(new LauncherButton(m_state, this));
    auto *camera = new RegionPlaceholder(QStringLiteral("CameraPill"), this, QSize(28, 28));
    camera->setFixedSize(camera->sizeHint());
    buttons->addWidget(camera);
    lead->addLayout(buttons);
    layout->addLayout(lead);

    m_sortMenu = new SortMenu(m_state, this);
    layout->addWidget(m_sortMenu);
    // Equal stretches on both sides of the filter bar share the spare width, so it floats between
    // the left and right groups.
    layout->addStretch(1);
    m_filterBar = new FilterBar(m_state, this);
    layout->addWidget(m_filterBar);
    layout->addStretch(1);

    auto *search = new RegionPlaceholder(QStringLiteral("QuickSearchField"), this, QSize(200, 28));
    search->setObjectName(QStringLiteral("QuickSearchField"));
    // The field can give up width down to 60 in a narrow window.
    search->setMinimumWidth(60);
    search->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(search);

    m_gridTools = new GridToolButtons(m_state, this);
    layout->addWidget(m_gridTools);

    layout->addWidget(new GridLookButtons(m_state.preferences(), this));

    auto *sizeControl = new QHBoxLayout;
    sizeControl->setSpacing(6);
    m_smaller = sizeButton(
        QStringLiteral("square.grid.3x3"), QStringLiteral("Miniaturas más pequeñas"), this);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("ThumbSizeSlider"));
    m_slider->setFocusPolicy(Qt::NoFocus);
    // The same limits as smallerSize() and largerSize(), so the buttons can't step beyond the
    // slider's ends.
    m_slider->setRange(int(kMinimumSize), int(kMaximumSize));
    m_slider->setFixedWidth(110);
    m_larger = sizeButton(
        QStringLiteral("square.grid.2x2"), QStringLiteral("Miniaturas más grandes"), this);
    sizeControl->addWidget(m_smaller);
    sizeControl->addWidget(m_slider);
    sizeControl->addWidget(m_larger);
    layout->addLayout(sizeControl);

    connect(m_smaller, &QAbstractButton::clicked, this,
        [this] { m_state.setCellSize(smallerSize(m_state.cellSize())); });
    connect(m_larger, &QAbstractButton::clicked, this,
        [this] { m_state.setCellSize(largerSize(m_state.cellSize())); });
    // Only a move of the slider by the user sets the size; syncSlider() moves it silently.
    connect(m_slider, &QSlider::valueChanged, this,
        [this](int value) { m_state.setCellSize(double(value)); });
    connect(&m_state, &AppState::cellSizeChanged, this, &TopBar::syncSlider);
    syncSlider();
}

void TopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitSpacing();
}

void TopBar::fitSpacing()
{
    // The items keep their sizes; in a window too narrow for all of them at the full spacing the
    // gaps between them narrow first, down to kTightSpacing.
    auto *box = static_cast<QHBoxLayout *>(layout());
    int gaps = 0;
    // Stretches and hidden widgets count as empty and take no gap; n remaining items have n - 1
    // gaps.
    for (int i = 0; i < box->count(); ++i) {
        if (!box->itemAt(i)->isEmpty())
            ++gaps;
    }
    gaps = std::max(0, gaps - 1);
    const int full = box->spacing();
    // The need is measured at the full spacing, whatever is in force now; measuring at a narrowed
    // one would understate it. The spacing in force is then put back, so that the comparison below
    // sees the real one.
    box->setSpacing(kSpacing);
    const int needed = box->minimumSize().width();
    box->setSpacing(full);
    if (gaps == 0)
        return;
    // The shortfall is spread over the gaps. Division drops the fraction, so one more pixel is
    // taken from each: 20 too few over 6 gaps gives -3, then 18 - 3 - 1 = 14, which saves 24,
    // where 15 would save only 18. A shortfall of 100 would give 1 and stops at 8.
    const int spare = width() - needed;
    const int spacing
        = spare >= 0 ? kSpacing : std::max(kTightSpacing, kSpacing + spare / gaps - 1);
    if (spacing != box->spacing())
        box->setSpacing(spacing);
}

// Stops at the minimum instead of refusing the step: 115 goes to 110, not 105.
double TopBar::smallerSize(double size)
{
    return std::max(size - kStep, kMinimumSize);
}

// Stops at the maximum in the same way: 315 goes to 320.
double TopBar::largerSize(double size)
{
    return std::min(size + kStep, kMaximumSize);
}

void TopBar::syncSlider()
{
    const double size = m_state.cellSize();
    // A size that isn't finite can't be rounded to a position, so it shows as the minimum. Others
    // are clamped before rounding: 172.4 gives 172 and 500 gives 320.
    const int position = std::isfinite(size)
        ? int(std::lround(std::clamp(size, kMinimumSize, kMaximumSize)))
        : int(kMinimumSize);
    // Without the blocker, valueChanged would write the rounded position back to the state,
    // turning a size of 172.4 into 172 just by showing it.
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(position);
}
