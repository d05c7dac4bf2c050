#include "settings/ui/SettingsWindow.h"

#include "model/CoreState.h"
#include "model/CullingKeys.h"
#include "platform/prefs/Preferences.h"
#include "settings/HelpSections.h"
#include "settings/Palette.h"
#include "settings/ui/EscapeClosesWindow.h"
#include "settings/ui/HelpWindow.h"
#include "settings/ui/SettingsPanes.h"
#include "settings/ui/SettingsTabButton.h"
#include "views/common/ControlColors.h"
#include "views/common/FadeOverlay.h"
#include "views/common/FocusScreen.h"
#include "views/common/Symbol.h"
#include "views/window/ToastView.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSettingsTab = QStringLiteral("settingsTab");
const QString kDefaultTab = QStringLiteral("general");

constexpr int kListWidth = 220;
// The toast's foot above the window's.
constexpr int kToastBottomPadding = 14;

// The window's background and the list's, as grey levels.
constexpr float kWindowGrey = 0.105f;
constexpr float kListGrey = 0.13f;

// The column of the pane list: its grey, and the accent line over its trailing edge, above the
// list and its scroll bar.
class PaneList final : public QWidget
{
public:
    explicit PaneList(QWidget *parent)
        : QWidget(parent)
        , m_line(new QWidget(this))
    {
        setFixedWidth(kListWidth);
        m_line->setAutoFillBackground(true);
        QPalette linePalette = m_line->palette();
        linePalette.setColor(QPalette::Window, withOpacity(Palette::accent(), 0.35));
        m_line->setPalette(linePalette);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(kListGrey, kListGrey, kListGrey));
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_line->setGeometry(width() - 1, 0, 1, height());
        m_line->raise();
    }

private:
    QWidget *m_line;
};

// The help link at the foot of the list: the question-mark symbol and the text in the secondary
// grey, at the leading edge of a row the width of the list; the whole row takes the clicks.
class HelpLink final : public QAbstractButton
{
public:
    explicit HelpLink(QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(QStringLiteral("Ayuda de esta sección"));
        setAccessibleName(text());
        setToolTip(CullingKeys::keysText(
            QStringLiteral("Abre el manual en esta sección de Ajustes (⌘?)")));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // 13 pixels, under the points the window's other texts are set in: at 12.5 points the
        // label is wider than the list in the desktop's font.
        QFont label = font();
        label.setPixelSize(13);
        setFont(label);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(kInsetH + symbolPx() + kGap + metrics.horizontalAdvance(text()) + kInsetH,
            kInsetV + std::max(symbolPx(), metrics.height()) + kInsetV);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor colour = secondaryTextColor();
        const int px = symbolPx();
        painter.drawPixmap(kInsetH, (height() - px) / 2,
            Symbol::pixmap(QStringLiteral("questionmark.circle"), colour, px, devicePixelRatioF()));
        painter.setPen(colour);
        const int x = kInsetH + px + kGap;
        painter.drawText(QRect(x, 0, width() - x - kInsetH, height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    static constexpr int kInsetH = 12;
    static constexpr int kInsetV = 8;
    static constexpr int kGap = 6;

    int symbolPx() const { return QFontInfo(font()).pixelSize(); }
};

} // namespace

SettingsWindow::SettingsWindow(CoreState &state, QWidget *parent)
    : SettingsWindow(
        state.preferences(), [&state](const QString &id) { return makeSettingsPane(id, state); },
        parent)
{
    m_state = &state;
    m_toast = new ToastView(state, false, this);
    m_toast->hide();
    connect(&state, &CoreState::toastChanged, this, &SettingsWindow::refreshToast);
}

SettingsWindow::SettingsWindow(Preferences &preferences, PaneFactory makePane, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_preferences(preferences)
    , m_makePane(std::move(makePane))
{
    // The help looks for "settings" in the name of the window in front.
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Ajustes"));
    // No taller or wider than the screen, and it can be made as small as a laptop's leaves room.
    openAtSize(*this, boundedByFocusScreen(contentSize()));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgbF(kWindowGrey, kWindowGrey, kWindowGrey));
    setPalette(background);
    new EscapeClosesWindow(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makePaneList());
    // The pane takes the whole area, whatever its size policy.
    auto *paneHost = new QWidget(this);
    m_paneArea = new QStackedLayout(paneHost);
    m_paneArea->setContentsMargins(0, 0, 0, 0);
    row->addWidget(paneHost, 1);
    m_paneFade = new FadeOverlay(*paneHost);

    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key != kSettingsTab)
            return;
        markStoredPane();
        if (isVisible())
            buildStoredPane();
    });
    markStoredPane();
}

const QList<SettingsPane> &SettingsWindow::panes()
{
    static const QList<SettingsPane> table = {
        { QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("gearshape.fill") },
        { QStringLiteral("etiquetas"), QStringLiteral("Etiquetas"), QStringLiteral("tag.fill") },
        { QStringLiteral("miniaturas"), QStringLiteral("Miniaturas"),
            QStringLiteral("square.grid.2x2.fill") },
        { QStringLiteral("vista"), QStringLiteral("Vista grande"), QStringLiteral("photo.fill") },
        { QStringLiteral("ftp"), QStringLiteral("Envío FTP"), QStringLiteral("paperplane.fill") },
        { QStringLiteral("archivos"), QStringLiteral("Archivos"), QStringLiteral("folder.fill") },
        { QStringLiteral("catalogo"), QStringLiteral("Catálogo"),
            QStringLiteral("externaldrive.fill") },
        { QStringLiteral("copia"), QStringLiteral("Copia"),
            QStringLiteral("arrow.clockwise.icloud.fill") },
        { QStringLiteral("rendimiento"), QStringLiteral("Rendimiento"),
            QStringLiteral("bolt.fill") },
        { QStringLiteral("atajos"), QStringLiteral("Atajos"), QStringLiteral("keyboard.fill") },
        { QStringLiteral("acerca"), QStringLiteral("Acerca de"),
            QStringLiteral("info.circle.fill") },
    };
    return table;
}

QString SettingsWindow::tab() const
{
    return m_preferences.string(kSettingsTab).value_or(kDefaultTab);
}

void SettingsWindow::selectPane(const QString &id)
{
    if (m_preferences.string(kSettingsTab) == id)
        return;
    const QWidget *shownBefore = m_pane;
    const QPixmap before = shownBefore ? m_paneFade->pictureOfArea() : QPixmap();
    // The store tells the window (and the help) of the change, and the window builds the pane.
    m_preferences.setValue(kSettingsTab, id);
    if (m_pane != shownBefore)
        m_paneFade->fadeFrom(before, kPaneFadeMs);
}

QString SettingsWindow::helpSection() const
{
    return HelpSections::forSettingsPane(tab());
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    markStoredPane();
    buildStoredPane();
}

void SettingsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeToast();
}

void SettingsWindow::refreshToast()
{
    if (!m_state->toast()) {
        m_toast->hide();
        return;
    }
    m_toast->setToast(*m_state->toast());
    placeToast();
    m_toast->show();
    m_toast->raise();
}

void SettingsWindow::placeToast()
{
    if (!m_toast)
        return;
    // Centred over the pane area, a little above the window's foot.
    const QRect area = rect().adjusted(kListWidth, 0, 0, -kToastBottomPadding);
    const QSize size = m_toast->sizeFor(area.width() - 48).boundedTo(area.size());
    // The pill stands that far above the foot; its shadow goes on below it.
    m_toast->setGeometry(QRect(QPoint(area.center().x() - size.width() / 2,
                                   area.bottom() + m_toast->shadowRoom() - size.height() + 1),
        size));
}

void SettingsWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Closed, not minimised: the pane goes, and the next showing builds it again.
    if (!event->spontaneous())
        discardPane();
}

QWidget *SettingsWindow::makePaneList()
{
    auto *list = new PaneList(this);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *scroll = new QScrollArea(list);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list's grey shows through.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *buttons = new QWidget(scroll);
    auto *stack = new QVBoxLayout(buttons);
    stack->setContentsMargins(12, 14, 12, 14);
    stack->setSpacing(2);
    for (const SettingsPane &pane : panes()) {
        auto *button = new SettingsTabButton(pane, buttons);
        connect(button, &QAbstractButton::clicked, this, [this, id = pane.id] { selectPane(id); });
        stack->addWidget(button);
        m_buttons.append(button);
    }
    stack->addStretch(1);
    scroll->setWidget(buttons);
    // Set after setWidget(), which turns it on.
    buttons->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    // Below the list, never covered by it.
    m_helpLink = new HelpLink(list);
    connect(
        m_helpLink, &QAbstractButton::clicked, this, [this] { HelpWindow::open(helpSection()); });
    auto *foot = new QVBoxLayout;
    foot->setContentsMargins(12, 0, 12, 12);
    foot->addWidget(m_helpLink);
    column->addLayout(foot);
    return list;
}

void SettingsWindow::markStoredPane()
{
    const QString id = tab();
    for (SettingsTabButton *button : std::as_const(m_buttons))
        button->setOn(button->pane().id == id);
}

void SettingsWindow::buildStoredPane()
{
    const QString id = tab();
    if (m_pane && m_paneTab == id)
        return;
    discardPane();
    m_pane = m_makePane(id);
    m_paneTab = id;
    if (m_pane)
        m_paneArea->setCurrentIndex(m_paneArea->addWidget(m_pane));
}

void SettingsWindow::discardPane()
{
    if (m_pane) {
        m_paneArea->removeWidget(m_pane);
        m_pane->hide();
        // Later: the change may come from inside the pane (a restore replacing the settings).
        m_pane->deleteLater();
    }
    m_pane = nullptr;
    m_paneTab.clear();
}
