#include "views/bars/BottomBar.h"

#include "model/CoreState.h"
#include "model/CullingKeys.h"
#include "platform/prefs/Preferences.h"
#include "views/bars/ActionBar.h"
#include "views/bars/PanelToggleButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QString kSidebarWidth = QStringLiteral("sidebarWidth330");
const QString kInfoWidth = QStringLiteral("infoWidth330");
const QString kShowFacePanel = QStringLiteral("showFacePanel");
constexpr double kDefaultWidth = 330;
constexpr int kHandle = 5;
constexpr int kFacePanelWidth = 210;

// "… (Ctrl+Super+S)": the key as the key table names it.
QString withKey(const QString &text, const QString &keySymbols)
{
    return text + QStringLiteral(" (") + CullingKeys::keyText(CullingKeys::menuSequence(keySymbols))
        + QLatin1Char(')');
}

} // namespace

BottomBar::BottomBar(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("BottomBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 8, 0, 8);
    m_row->setSpacing(0);
    m_left = new QWidget(this);
    m_left->setFixedHeight(1);
    m_middle = new QWidget(this);
    auto *middle = new QHBoxLayout(m_middle);
    middle->setContentsMargins(0, 0, 0, 0);
    m_actionBar = new ActionBar(m_state.app(), m_middle);
    middle->addWidget(m_actionBar);
    m_right = new QWidget(this);
    m_right->setFixedHeight(1);
    m_row->addWidget(m_left);
    m_row->addWidget(m_middle, 1);
    m_row->addWidget(m_right);
    setMinimumHeight(40);

    m_sidebarToggle = new PanelToggleButton(
        QStringLiteral("sidebar.left"), m_state.showSidebar(),
        withKey(QStringLiteral("Mostrar u ocultar la columna de carpetas"), QStringLiteral("⌃⌘s")),
        [this] { m_state.setShowSidebar(!m_state.showSidebar()); }, this);
    m_infoToggle = new PanelToggleButton(
        QStringLiteral("sidebar.right"), m_state.showInfo(),
        withKey(QStringLiteral("Mostrar u ocultar el panel de información y filtros"),
            QStringLiteral("⌥⌘i")),
        [this] { m_state.setShowInfo(!m_state.showInfo()); }, this);

    for (auto signal : { &CoreState::showSidebarChanged, &CoreState::showInfoChanged,
             &CoreState::modeChanged, &CoreState::photosChanged }) {
        connect(&m_state, signal, this, &BottomBar::refresh);
    }
    connect(&m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kSidebarWidth || key == kInfoWidth || key == kShowFacePanel)
            refresh();
    });
    refresh();
}

double BottomBar::storedWidth(const QString &key) const
{
    return m_state.preferences().doubleValue(key).value_or(kDefaultWidth);
}

int BottomBar::leftSpace() const
{
    return m_state.showSidebar() ? int(std::lround(storedWidth(kSidebarWidth))) + kHandle : 0;
}

int BottomBar::rightSpace() const
{
    return m_state.showInfo() ? int(std::lround(storedWidth(kInfoWidth))) + kHandle : 0;
}

void BottomBar::refresh()
{
    m_left->setFixedWidth(leftSpace());
    m_right->setFixedWidth(rightSpace());
    m_actionBar->setVisible(!m_state.photos().isEmpty());
    m_sidebarToggle->setOn(m_state.showSidebar());
    m_infoToggle->setOn(m_state.showInfo());
    placeMiddle();
    placeToggles();
}

void BottomBar::placeMiddle()
{
    const bool facePanel = m_state.preferences().boolValue(kShowFacePanel).value_or(false)
        && m_state.mode() == ViewMode::preview;
    const int leading = m_state.showSidebar() ? 14 : 50;
    const int trailing = m_state.showInfo() ? 14 : 50;
    // The action bar stands under the preview, clear of the face panel, while it has the room
    // there; when its tools need more (both panels and the face panel at a narrow window), the
    // space kept under the face panel gives way first, so no control is squeezed over another.
    int underFaces = facePanel ? kFacePanelWidth : 0;
    if (underFaces > 0 && !m_actionBar->isHidden()) {
        const int room = width() - leftSpace() - rightSpace() - leading - trailing - underFaces;
        const int lacking = m_actionBar->minimumSizeHint().width() - room;
        underFaces = std::clamp(underFaces - std::max(lacking, 0), 0, underFaces);
    }
    m_middle->layout()->setContentsMargins(leading, 0, trailing + underFaces, 0);
}

bool BottomBar::event(QEvent *event)
{
    // The action bar's least width changes with what it shows (the viewer tools in the preview,
    // the selection summary); its layout asks this bar to lay out again.
    if (event->type() == QEvent::LayoutRequest)
        placeMiddle();
    return QWidget::event(event);
}

void BottomBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeMiddle();
    placeToggles();
}

void BottomBar::placeToggles()
{
    // The toggles have a fixed size of their own.
    const QSize left = m_sidebarToggle->size();
    const QSize right = m_infoToggle->size();
    m_sidebarToggle->setGeometry(10, (height() - left.height()) / 2, left.width(), left.height());
    m_infoToggle->setGeometry(width() - 10 - right.width(), (height() - right.height()) / 2,
        right.width(), right.height());
    m_sidebarToggle->raise();
    m_infoToggle->raise();
}

void BottomBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.13f, 0.13f, 0.13f));
}
