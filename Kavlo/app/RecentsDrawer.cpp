#include "app/RecentsDrawer.h"

#include "app/CloseGlyph.h"
#include "model/AppState.h"
#include "navigation/FolderPath.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"
#include "views/bars/PanelMotion.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/Divider.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/folders/FolderColors.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kPanelWidth = 340;
constexpr int kChooserDelayMs = 120;
constexpr int kShadowRoom = 30;

// One recent folder: its symbol, its name and the path of its parent, cut at the head.
class RecentRow final : public QWidget
{
public:
    RecentRow(const QString &url, bool isCurrent, std::function<void()> action, QWidget *parent)
        : QWidget(parent)
        , m_url(url)
        , m_isCurrent(isCurrent)
        , m_action(std::move(action))
    {
        setObjectName(QStringLiteral("RecentRow"));
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setToolTip(PlainText::toolTip(FolderPath::standardized(url)));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics name(nameFont());
        const QFontMetrics path(pathFont());
        return QSize(200, 8 + name.height() + 1 + path.height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        QColor fill = accentColor();
        fill.setAlphaF(0.18f);
        if (m_isCurrent)
            painter.fillPath(shape, fill);
        else if (m_hover)
            painter.fillPath(shape, SymbolDrawing::white(0.07));

        const int symbolSize = SymbolDrawing::pixels(13);
        const QRectF symbolBox(10, 0, symbolSize, height());
        SymbolDrawing::draw(painter,
            m_isCurrent ? QStringLiteral("folder.fill") : QStringLiteral("folder"), symbolBox,
            m_isCurrent ? accentColor() : folderColor(), 13);

        const int left = 10 + symbolSize + 8;
        const int textWidth = qMax(0, width() - left - 10);
        const QFontMetrics nameMetrics(nameFont());
        const QFontMetrics pathMetrics(pathFont());
        const int top = (height() - nameMetrics.height() - 1 - pathMetrics.height()) / 2;
        painter.setFont(nameFont());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(left, top, textWidth, nameMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            nameMetrics.elidedText(Workspace::displayName(m_url), Qt::ElideRight, textWidth));
        painter.setFont(pathFont());
        painter.setPen(secondaryTextColor());
        painter.drawText(
            QRect(left, top + nameMetrics.height() + 1, textWidth, pathMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            pathMetrics.elidedText(FolderPath::parent(m_url), Qt::ElideLeft, textWidth));
    }
    void enterEvent(QEnterEvent *event) override
    {
        QWidget::enterEvent(event);
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QWidget::leaveEvent(event);
        m_hover = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            event->accept();
            // The drawer may rebuild its rows meanwhile: run a copy.
            const std::function<void()> action = m_action;
            action();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    static QFont nameFont() { return SymbolDrawing::uiFont(13.5, QFont::Medium); }
    static QFont pathFont() { return SymbolDrawing::uiFont(11); }

    QString m_url;
    bool m_isCurrent = false;
    std::function<void()> m_action;
    bool m_hover = false;
};

// The panel swallows its own clicks so they never reach the backdrop.
class DrawerPanel final : public QWidget
{
public:
    explicit DrawerPanel(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("RecentsPanel"));
        setAutoFillBackground(true);
        QPalette colors = palette();
        colors.setColor(QPalette::Window, QColor::fromRgbF(0.115f, 0.115f, 0.115f));
        setPalette(colors);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        QPainter painter(this);
        painter.fillRect(QRect(width() - 1, 0, 1, height()), SymbolDrawing::white(0.08));
    }
};

} // namespace

RecentsDrawer::RecentsDrawer(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("RecentsDrawer"));
    m_panel = new DrawerPanel(this);
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.5));
    shadow->setBlurRadius(20);
    shadow->setOffset(8, 0);
    m_panel->setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(18, 14, 18, 14);
    auto *title = new QLabel(QStringLiteral("Carpetas recientes"), m_panel);
    title->setFont(SymbolDrawing::uiFont(15, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    m_close = new CloseGlyph(26, QString(), m_panel);
    connect(m_close, &QAbstractButton::clicked, this, &RecentsDrawer::close);
    header->addWidget(m_close);
    column->addLayout(header);
    column->addWidget(faintDivider(m_panel));

    auto *scroll = new QScrollArea(m_panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(10, 10, 10, 10);
    m_list->setSpacing(2);
    m_empty
        = new QLabel(QStringLiteral("Aquí aparecerán las últimas carpetas que abras."), content);
    m_empty->setWordWrap(true);
    m_empty->setFont(SymbolDrawing::uiFont(12.5));
    m_empty->setContentsMargins(10, 10, 10, 10);
    QPalette secondary = m_empty->palette();
    secondary.setColor(QPalette::WindowText, secondaryTextColor());
    m_empty->setPalette(secondary);
    m_list->addWidget(m_empty);
    m_list->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    column->addWidget(faintDivider(m_panel));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(14, 14, 14, 14);
    footer->setSpacing(10);
    m_openOther = new QPushButton(
        Symbol::icon(QStringLiteral("folder.badge.plus"), Qt::white, SymbolDrawing::pixels(12)),
        QStringLiteral("Abrir otra carpeta…"), m_panel);
    DialogButtons::fillWithAccent(*m_openOther);
    m_openOther->setMinimumHeight(30);
    connect(m_openOther, &QPushButton::clicked, this, &RecentsDrawer::openOther);
    footer->addWidget(m_openOther);
    footer->addStretch(1);
    m_clear = new QPushButton(QStringLiteral("Borrar la lista"), m_panel);
    m_clear->setMinimumHeight(30);
    connect(m_clear, &QPushButton::clicked, this, &RecentsDrawer::clearList);
    footer->addWidget(m_clear);
    column->addLayout(footer);

    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        layOutPanel();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_state.showRecents())
            hide();
    });
    connect(&m_state, &AppState::showRecentsChanged, this, &RecentsDrawer::follow);
    connect(&m_state, &AppState::recentFoldersChanged, this, &RecentsDrawer::rebuildRows);
    connect(&m_state, &AppState::folderChanged, this, &RecentsDrawer::rebuildRows);
    rebuildRows();
    hide();
}

QSize RecentsDrawer::sizeHint() const
{
    return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void RecentsDrawer::follow()
{
    const bool open = m_state.showRecents();
    // On its way out the drawer takes no more clicks: they reach what lies below, and a second
    // click on a row opens nothing again.
    setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    if (open) {
        show();
        raise();
    }
    m_animation->stop();
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(open ? 1.0 : 0.0);
    m_animation->setDuration(PanelMotions::length(PanelMotions::now(open)));
    m_animation->start();
}

void RecentsDrawer::rebuildRows()
{
    for (QWidget *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    const std::optional<QString> &open = m_state.folder();
    const QStringList folders = m_state.recentFolders();
    for (int i = 0; i < folders.size(); ++i) {
        const QString folder = folders.at(i);
        const bool current = open && FolderPath::same(*open, folder);
        auto *row = new RecentRow(
            folder, current, [this, folder] { choose(folder); }, m_empty->parentWidget());
        m_list->insertWidget(1 + i, row);
        m_rows.append(row);
    }
    m_empty->setVisible(folders.isEmpty());
    m_clear->setEnabled(!folders.isEmpty());
}

void RecentsDrawer::layOutPanel()
{
    const int hidden = kPanelWidth + kShadowRoom;
    m_panel->setGeometry(-qRound(hidden * (1.0 - m_shown)), 0, kPanelWidth, height());
}

void RecentsDrawer::close()
{
    PanelMotions::with(PanelMotion::easeOut, [this] { m_state.setShowRecents(false); });
}

int RecentsDrawer::motionMs() const
{
    return m_animation->duration();
}

void RecentsDrawer::choose(const QString &folder)
{
    close();
    if (m_state.canAct())
        m_state.goToFolder(folder, false, false);
}

void RecentsDrawer::openOther()
{
    close();
    // The folder dialog comes while the drawer slides away.
    const QPointer<AppState> state(&m_state);
    QTimer::singleShot(kChooserDelayMs, &m_state, [state] {
        if (state)
            state->chooseFolder();
    });
}

void RecentsDrawer::clearList()
{
    m_state.preferences().setValue(QStringLiteral("recentFolders"), QStringList());
    m_state.setRecentFolders({});
}

void RecentsDrawer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutPanel();
}

void RecentsDrawer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(0.28 * m_shown)));
}

void RecentsDrawer::mousePressEvent(QMouseEvent *event)
{
    // The backdrop beside the panel.
    event->accept();
    close();
}
