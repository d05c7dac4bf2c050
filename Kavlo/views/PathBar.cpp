/*
 * Shows the open folder as a row of clickable crumbs, with the photo count at the right. The row
 * is not updated in place: changes of folder, browse mode or photos in AppState lead to rebuild(),
 * which empties the row and fills it again from PathCrumbs. A click on a crumb or on an entry of
 * the "…" menu goes through open() to AppState, and the bar follows from the signals that come
 * back. Widgets and pointers of the row are therefore good only until the next rebuild.
 */
#include "views/PathBar.h"

#include "model/AppState.h"
#include "navigation/FolderCountText.h"
#include "navigation/ui/SymbolDrawing.h"
#include "views/PlainText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int kHeight = 32;
constexpr int kCrumbHeight = 24;
constexpr int kCrumbPadding = 6;
constexpr int kIconGap = 5;
constexpr double kIconPoints = 11;
constexpr double kNamePoints = 12;

// The chevron between crumbs.
class CrumbSeparator final : public QWidget
{
public:
    explicit CrumbSeparator(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(SymbolDrawing::pixels(11) + 2, kCrumbHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        SymbolDrawing::draw(painter, QStringLiteral("chevron.compact.right"), rect(),
            SymbolDrawing::white(0.28), 11);
    }
};

} // namespace

// ---- CrumbButton ----------------------------------------------------------------------------

CrumbButton::CrumbButton(const PathCrumbs::Crumb &crumb, bool isLast, QWidget *parent)
    : QAbstractButton(parent)
    , m_crumb(crumb)
    , m_isLast(isLast)
{
    // A click leaves the keyboard focus where it was. The accessible name carries the full name,
    // since the painted one may be elided and the button has no text of its own.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kCrumbHeight);
    setAccessibleName(crumb.name);
    if (isLast) {
        // The open folder: a label that keeps its width while the other crumbs shorten.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    } else {
        setCursor(Qt::PointingHandCursor);
        setToolTip(PlainText::toolTip(QStringLiteral("Abrir «%1»").arg(crumb.name)));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
}

QFont CrumbButton::labelFont() const
{
    return SymbolDrawing::uiFont(kNamePoints, m_isLast ? QFont::DemiBold : QFont::Normal);
}

// Must add up the same parts as paintEvent(): padding, icon, gap and name. The sum is rounded up,
// because a width even a fraction short would elide the name: without an icon, a name 50.3 wide
// gives 12 + 50.3 = 62.3, so 63.
QSize CrumbButton::sizeHint() const
{
    double width = 2 * kCrumbPadding + QFontMetricsF(labelFont()).horizontalAdvance(m_crumb.name);
    if (m_crumb.icon)
        width += SymbolDrawing::pixels(kIconPoints) + kIconGap;
    return QSize(int(std::ceil(width)), kCrumbHeight);
}

// Room for one wide letter at each side of the ellipsis, which is how far a crumb may shorten. It
// is capped at the full width so that a short name doesn't claim more than it needs: if "W…W"
// takes 33, the minimum is 45, but a name 10 wide stays at 22.
QSize CrumbButton::minimumSizeHint() const
{
    int width = 2 * kCrumbPadding
        + int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(QStringLiteral("W…W"))));
    if (m_crumb.icon)
        width += SymbolDrawing::pixels(kIconPoints) + kIconGap;
    return QSize(std::min(width, sizeHint().width()), kCrumbHeight);
}

void CrumbButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double opacity = m_isLast ? 0.92 : (m_hover ? 0.95 : 0.55);
    if (!m_isLast && m_hover) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SymbolDrawing::white(0.09));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    // The name gets what is left after the padding and the icon. Eliding in the middle keeps both
    // the start and the end of a long folder name readable.
    QRectF area = QRectF(rect()).adjusted(kCrumbPadding, 0, -kCrumbPadding, 0);
    if (m_crumb.icon) {
        const int icon = SymbolDrawing::pixels(kIconPoints);
        SymbolDrawing::draw(painter, *m_crumb.icon, QRectF(area.left(), 0, icon, height()),
            SymbolDrawing::white(opacity), kIconPoints);
        area.setLeft(area.left() + icon + kIconGap);
    }
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(SymbolDrawing::white(opacity));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(font).elidedText(m_crumb.name, Qt::ElideMiddle, area.width()));
}

void CrumbButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void CrumbButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

// ---- PathBar --------------------------------------------------------------------------------

PathBar::PathBar(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("PathBar"));
    setFixedHeight(kHeight);
    // The ignored width keeps a long path from forcing the surrounding layout wider; the crumbs
    // shorten instead. The bottom margin of 1 leaves free the pixel row where paintEvent() draws
    // the dividing line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 0, 12, 1);
    m_row->setSpacing(2);
    for (auto changed :
        { &AppState::folderChanged, &AppState::browseModeChanged, &AppState::photosChanged }) {
        connect(&m_state, changed, this, &PathBar::rebuild);
    }
    rebuild();
}

// The one way from the bar to a folder, for crumbs and menu entries alike. Nothing happens, not
// even to the search, while the state can't act; otherwise a search with text is cancelled before
// the folder opens.
void PathBar::open(AppState &state, const QString &url)
{
    // A copy: the bar rebuilds itself (its crumbs go) as the folder opens.
    const QString folder = url;
    if (!state.canAct())
        return;
    if (!state.searchText().isEmpty())
        state.cancelSearch();
    state.goToFolder(folder, false, false);
}

// Empty when the bar shows no count, which is when rebuild() made no label.
QString PathBar::countText() const
{
    return m_count ? m_count->text() : QString();
}

QSize PathBar::sizeHint() const
{
    return QSize(400, kHeight);
}

// takeAt() hands the item over, so it is deleted here. That doesn't delete its widget, which needs
// its own step; spacings and stretches have no widget. The kept pointers are cleared too, as they
// would dangle once the deferred deletion runs, and countText() relies on a null label.
void PathBar::clearRow()
{
    while (QLayoutItem *item = m_row->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Gone from the bar at once; deleted once the events that may concern it are done.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_crumbs.clear();
    m_hiddenButton = nullptr;
    m_count = nullptr;
}

void PathBar::addSeparator()
{
    m_row->addWidget(new CrumbSeparator(this), 0, Qt::AlignVCenter);
}

void PathBar::addCrumb(const PathCrumbs::Crumb &crumb, bool isLast)
{
    auto *button = new CrumbButton(crumb, isLast, this);
    // The lambda holds its own copy of the URL, because the crumb belongs to a list that ends with
    // rebuild().
    const QString url = crumb.url;
    connect(button, &QAbstractButton::clicked, this, [this, url] { open(m_state, url); });
    m_crumbs.append(button);
    m_row->addWidget(button, 0, Qt::AlignVCenter);
}

void PathBar::rebuild()
{
    clearRow();
    const std::optional<QString> &folder = m_state.folder();
    // Without a folder the bar takes no room (the main view decides when it is shown at all).
    setFixedHeight(folder ? kHeight : 0);
    if (!folder)
        return;
    const QList<PathCrumbs::Crumb> crumbs = PathCrumbs::crumbs(*folder);
    const PathCrumbs::Folding folding = PathCrumbs::fold(int(crumbs.size()));
    // Unfolded, the leading crumbs are the whole path, so the last of them is the open folder.
    // Folded, none of them is, and the open folder comes at the end of the trailing ones.
    for (int i = 0; i < folding.leading; ++i) {
        if (i > 0)
            addSeparator();
        addCrumb(crumbs.at(i), !folding.isFolded() && i == folding.leading - 1);
    }
    if (folding.isFolded()) {
        addSeparator();
        m_hiddenButton = new QToolButton(this);
        m_hiddenButton->setText(QStringLiteral("…"));
        m_hiddenButton->setFont(SymbolDrawing::uiFont(12, QFont::DemiBold));
        m_hiddenButton->setToolTip(QStringLiteral("Carpetas intermedias"));
        m_hiddenButton->setAutoRaise(true);
        m_hiddenButton->setFocusPolicy(Qt::NoFocus);
        m_hiddenButton->setPopupMode(QToolButton::InstantPopup);
        m_hiddenButton->setStyleSheet(QStringLiteral(
            "QToolButton { border: none; padding: 0 4px; }"
            " QToolButton::menu-indicator { image: none; width: 0; }"));
        auto *menu = new QMenu(m_hiddenButton);
        // The three parts share one numbering. For 7 crumbs split into 1 leading, 4 hidden and 2
        // trailing, the bar shows crumb 0, the menu lists 1 to 4, and the trailing loop starts at
        // 7 - 2 = 5.
        for (int i = folding.leading; i < folding.leading + folding.hidden; ++i) {
            const PathCrumbs::Crumb &hidden = crumbs.at(i);
            const QString url = hidden.url;
            QAction *action = menu->addAction(PlainText::menuText(hidden.name));
            connect(action, &QAction::triggered, this, [this, url] { open(m_state, url); });
        }
        m_hiddenButton->setMenu(menu);
        m_row->addWidget(m_hiddenButton, 0, Qt::AlignVCenter);
        const int first = int(crumbs.size()) - folding.trailing;
        for (int i = first; i < crumbs.size(); ++i) {
            addSeparator();
            addCrumb(crumbs.at(i), i == crumbs.size() - 1);
        }
    }
    // The stretch pushes the count to the right edge, and the fixed 8 keeps it off the last crumb
    // when the row is full.
    m_row->addSpacing(8);
    m_row->addStretch(1);
    // The count depends on the browse mode and the photos as well as the folder, which is why the
    // constructor listens to all three signals.
    if (m_state.browseMode() == BrowseMode::folder && !m_state.photos().isEmpty()) {
        m_count = new QLabel(FolderCountText::photoCount(int(m_state.photos().size())), this);
        m_count->setTextFormat(Qt::PlainText);
        m_count->setFont(SymbolDrawing::uiFont(11));
        QPalette colors = m_count->palette();
        colors.setColor(QPalette::WindowText, SymbolDrawing::white(0.35));
        m_count->setPalette(colors);
        m_row->addWidget(m_count, 0, Qt::AlignVCenter);
    }
}

void PathBar::paintEvent(QPaintEvent *)
{
    if (height() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.115f, 0.115f, 0.115f));
    painter.fillRect(QRect(0, height() - 1, width(), 1), SymbolDrawing::white(0.06));
}
