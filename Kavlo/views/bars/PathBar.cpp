/*
 * Shows the open folder's path as a row of crumbs, with a photo count at the right. A change in
 * the state runs rebuild, which renews the crumb data and the count text, then layRow measures the
 * whole names, has PathCrumbs::fit choose how many crumbs to fold, and creates the widgets anew. A
 * resize runs layRow too, but keeps the widgets while the folding is unchanged. Crumbs and the
 * entries of the "…" menu all lead to open, which changes the state and so brings on the next
 * rebuild.
 */
#include "views/bars/PathBar.h"

#include "model/AppState.h"
#include "navigation/FolderCountText.h"
#include "search/SearchState.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/PlainText.h"
#include "views/common/SymbolDrawing.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kHeight = 32;
constexpr int kCrumbHeight = 24;
constexpr int kCrumbPadding = 6;
constexpr int kIconGap = 5;
constexpr double kIconPoints = 11;
constexpr double kNamePoints = 12;

constexpr int kCountGap = 8;

// The count in digits of one width, so that it keeps its width as it changes.
QFont countFont()
{
    return EqualDigits::font(SymbolDrawing::uiFont(11));
}

// Used both to size the drawn chevron and to measure the row in layRow, so the two stay in step.
int separatorWidth()
{
    return SymbolDrawing::pixels(11) + 2;
}

// The "…" button of the hidden crumbs, sized to its label.
QToolButton *makeHiddenButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(QStringLiteral("…"));
    button->setFont(SymbolDrawing::uiFont(12, QFont::DemiBold));
    button->setToolTip(QStringLiteral("Carpetas intermedias"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0 4px; }"
                       " QToolButton::menu-indicator { image: none; width: 0; }"));
    return button;
}

// The folding has to be worked out before it is known whether the "…" button is needed, so its
// width is taken from a throwaway button built the same way.
int menuWidth()
{
    const std::unique_ptr<QToolButton> probe(makeHiddenButton(nullptr));
    return probe->sizeHint().width();
}

// The chevron between crumbs.
class CrumbSeparator final : public QWidget
{
public:
    explicit CrumbSeparator(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(separatorWidth(), kCrumbHeight);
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

QFont CrumbButton::nameFont(bool isLast)
{
    return SymbolDrawing::uiFont(kNamePoints, isLast ? QFont::DemiBold : QFont::Normal);
}

QFont CrumbButton::labelFont() const
{
    return nameFont(m_isLast);
}

QSize CrumbButton::sizeHint() const
{
    return QSize(fullWidth(m_crumb, m_isLast), kCrumbHeight);
}

// Rounded up, so that a fraction of a pixel does not cost the name its middle: a name 80.3 wide
// without a symbol takes 12 of padding + 80.3 = 92.3, hence 93.
int CrumbButton::fullWidth(const PathCrumbs::Crumb &crumb, bool isLast)
{
    double width
        = 2 * kCrumbPadding + QFontMetricsF(nameFont(isLast)).horizontalAdvance(crumb.name);
    if (crumb.icon)
        width += SymbolDrawing::pixels(kIconPoints) + kIconGap;
    return int(std::ceil(width));
}

// The area has to match the one paintEvent draws into: the same padding, and the same shift when
// there is a symbol.
QString CrumbButton::shownName() const
{
    QRectF area = QRectF(rect()).adjusted(kCrumbPadding, 0, -kCrumbPadding, 0);
    if (m_crumb.icon)
        area.setLeft(area.left() + SymbolDrawing::pixels(kIconPoints) + kIconGap);
    // Shortened in its middle: a folder's name keeps its start and its end ("Boda…2024").
    return ElidedText::inMiddle(m_crumb.name, QFontMetrics(labelFont()), int(area.width()));
}

QSize CrumbButton::minimumSizeHint() const
{
    int width = 2 * kCrumbPadding
        + int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(QStringLiteral("W…W"))));
    if (m_crumb.icon)
        width += SymbolDrawing::pixels(kIconPoints) + kIconGap;
    // A name narrower than "W…W" would otherwise get a minimum above its full width. layRow relies
    // on the minimum not passing the size hint when it clamps between them.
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
    QRectF area = QRectF(rect()).adjusted(kCrumbPadding, 0, -kCrumbPadding, 0);
    if (m_crumb.icon) {
        const int icon = SymbolDrawing::pixels(kIconPoints);
        SymbolDrawing::draw(painter, *m_crumb.icon, QRectF(area.left(), 0, icon, height()),
            SymbolDrawing::white(opacity), kIconPoints);
        area.setLeft(area.left() + icon + kIconGap);
    }
    painter.setFont(labelFont());
    painter.setPen(SymbolDrawing::white(opacity));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shownName());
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
    // Ignored across: the bar takes the width it is given, and long paths do not force the window
    // to be wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the crumbs off the line that paintEvent draws along the last
    // pixel row.
    m_row->setContentsMargins(12, 0, 12, 1);
    m_row->setSpacing(2);
    for (auto changed :
        { &AppState::folderChanged, &AppState::browseModeChanged, &AppState::photosChanged }) {
        connect(&m_state, changed, this, &PathBar::rebuild);
    }
    rebuild();
}

void PathBar::open(AppState &state, const QString &url)
{
    // A copy: the bar rebuilds itself (its crumbs go) as the folder opens.
    const QString folder = url;
    if (!state.canAct())
        return;
    if (!state.search().searchText().isEmpty())
        state.search().cancelSearch();
    state.goToFolder(folder, false, false);
}

QString PathBar::countText() const
{
    return m_count ? m_count->text() : QString();
}

PathCrumbs::Folding PathBar::folding() const
{
    return m_folding.value_or(PathCrumbs::Folding());
}

QSize PathBar::sizeHint() const
{
    return QSize(400, kHeight);
}

void PathBar::clearRow()
{
    // takeAt hands the layout item over, so it is deleted here; the widget in it belongs to the
    // bar and goes separately. Spacings and stretches have no widget.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Gone from the bar at once; deleted once the events that may concern it are done.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These point at widgets now due for deletion, so they are dropped at once. Until layRow fills
    // them again the accessors give an empty list or null.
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
    // Copied for the handler: the crumb passed in is an element of m_all, which the next rebuild
    // replaces.
    const QString url = crumb.url;
    connect(button, &QAbstractButton::clicked, this, [this, url] { open(m_state, url); });
    m_crumbs.append(button);
    m_row->addWidget(button, 0, Qt::AlignVCenter);
}

void PathBar::rebuild()
{
    const std::optional<QString> &folder = m_state.folder();
    // Without a folder the bar takes no room (the main view decides when it is shown at all).
    setFixedHeight(folder ? kHeight : 0);
    m_all = folder ? PathCrumbs::crumbs(*folder) : QList<PathCrumbs::Crumb>();
    m_countText
        = folder && m_state.browseMode() == BrowseMode::folder && !m_state.photos().isEmpty()
        ? FolderCountText::photoCount(int(m_state.photos().size()))
        : QString();
    // Forced, because another folder or another count can end up with the very same folding and
    // still needs new widgets.
    layRow(true);
}

void PathBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layRow(false);
}

void PathBar::layRow(bool force)
{
    const int count = int(m_all.size());
    QList<int> widths;
    for (int i = 0; i < count; ++i)
        widths.append(CrumbButton::fullWidth(m_all.at(i), i == count - 1));
    const int gap = m_row->spacing();
    const QMargins margins = m_row->contentsMargins();
    // What is left for the crumbs. A bar 600 wide has 600 - 12 - 12 - 8 - 2 = 566; a count 60 wide
    // takes a further 60 + 2, leaving 504.
    int room = width() - margins.left() - margins.right() - kCountGap - gap;
    if (!m_countText.isEmpty())
        room -= QFontMetrics(countFont()).horizontalAdvance(m_countText) + gap;
    // One chevron with the row's spacing on both of its sides.
    const int join = separatorWidth() + 2 * gap;
    const PathCrumbs::Folding folding = PathCrumbs::fit(widths, room, join, menuWidth());
    if (!force && m_folding == folding)
        return;
    m_folding = folding;

    clearRow();
    if (count == 0)
        return;
    for (int i = 0; i < folding.leading; ++i) {
        if (i > 0)
            addSeparator();
        // When nothing is folded, the last of the leading crumbs is the open folder; otherwise the
        // open folder comes with the trailing ones below.
        addCrumb(m_all.at(i), !folding.isFolded() && i == folding.leading - 1);
    }
    if (folding.isFolded()) {
        addSeparator();
        m_hiddenButton = makeHiddenButton(this);
        // Made a child of the button, since setMenu does not take ownership; it goes when clearRow
        // deletes the button.
        auto *menu = new QMenu(m_hiddenButton);
        for (int i = folding.leading; i < folding.leading + folding.hidden; ++i) {
            const PathCrumbs::Crumb &hidden = m_all.at(i);
            const QString url = hidden.url;
            QAction *action = menu->addAction(PlainText::menuText(hidden.name));
            connect(action, &QAction::triggered, this, [this, url] { open(m_state, url); });
        }
        m_hiddenButton->setMenu(menu);
        m_row->addWidget(m_hiddenButton, 0, Qt::AlignVCenter);
        // With 8 crumbs folded as 1 leading, 5 hidden and 2 trailing, the menu holds indexes 1 to
        // 5 and this loop adds 6 and 7, the latter as the open folder.
        for (int i = count - folding.trailing; i < count; ++i) {
            addSeparator();
            addCrumb(m_all.at(i), i == count - 1);
        }
    }
    // When the root and the open folder alone are too wide, the root gives way first, then the
    // open folder, each down to a few letters.
    if (CrumbButton *last = m_crumbs.size() > 1 ? m_crumbs.last() : nullptr) {
        int others = 0;
        for (CrumbButton *crumb : std::as_const(m_crumbs)) {
            if (crumb != last)
                others += crumb->minimumSizeHint().width() + join;
        }
        if (m_hiddenButton)
            others += menuWidth() + join;
        // The open folder keeps whatever is left once the others are at their minimum, within its
        // own limits. If its minimum is 40 and its full width 260, room 300 with 100 for the
        // others gives 200; room 120 would leave 20, so it gets 40.
        last->setMinimumWidth(
            std::clamp(room - others, last->minimumSizeHint().width(), last->sizeHint().width()));
        last->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    m_row->addSpacing(kCountGap);
    // Takes up the spare width, which pushes the count to the right edge.
    m_row->addStretch(1);
    if (!m_countText.isEmpty()) {
        m_count = new QLabel(m_countText, this);
        m_count->setTextFormat(Qt::PlainText);
        m_count->setFont(countFont());
        QPalette colors = m_count->palette();
        colors.setColor(QPalette::WindowText, tertiaryTextColor());
        m_count->setPalette(colors);
        m_row->addWidget(m_count, 0, Qt::AlignVCenter);
    }
}

void PathBar::paintEvent(QPaintEvent *)
{
    // The height is 0 while no folder is open, as rebuild sets it.
    if (height() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.115f, 0.115f, 0.115f));
    painter.fillRect(QRect(0, height() - 1, width(), 1), SymbolDrawing::white(0.06));
}
