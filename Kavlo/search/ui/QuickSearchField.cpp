/*
 * Offers quick search as a view of SearchState: typing, clearing and the subfolder toggle write to
 * the state, and its signals lead back to refresh(), which sets text, icons, visibility and width
 * from it. refresh() ends in refreshDropdown(), which weighs focus, hover, text and folder hits
 * and fades the folder panel in or out. That panel is moved to the window so that it can lie over
 * other content, so an event filter on the window and the field's own move and resize handlers
 * keep it in place.
 */
#include "search/ui/QuickSearchField.h"

#include "catalog/FolderSearchCenter.h"
#include "catalog/ui/FolderResultsDropdown.h"
#include "model/CoreState.h"
#include "model/CullingKeys.h"
#include "model/PhotoFilter.h"
#include "search/SearchState.h"
#include "views/common/Accent.h"
#include "views/common/BusySpinner.h"
#include "views/common/ControlColors.h"
#include "views/common/ScaleFadeEffect.h"
#include "views/common/Symbol.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Appends the shortcut in parentheses, its symbols first turned into a key sequence and then into
// the text for it.
QString withKey(const QString &text, const QString &keySymbols)
{
    return text + QStringLiteral(" (") + CullingKeys::keyText(CullingKeys::menuSequence(keySymbols))
        + QLatin1Char(')');
}

} // namespace

QuickSearchField::QuickSearchField(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("QuickSearchField"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(7);

    m_symbol = new QLabel(this);
    row->addWidget(m_symbol);

    m_text = new QLineEdit(this);
    m_text->setPlaceholderText(QStringLiteral("Buscar"));
    m_text->setFrame(false);
    // Plain: the text stands on the field's capsule, with no box of its own.
    QPalette plain = m_text->palette();
    plain.setColor(QPalette::Base, Qt::transparent);
    m_text->setPalette(plain);
    // Brings focus changes, Escape and Return of the text to eventFilter().
    m_text->installEventFilter(this);
    QFont font = m_text->font();
    // 13 pixels, as the bar's other texts: at 13 points the placeholder would not fit the
    // field at rest.
    font.setPixelSize(13);
    m_text->setFont(font);
    row->addWidget(m_text);

    // The smallest of the spinners, in the grey of the field's other symbols.
    m_spinner = new BusySpinner(kSpinnerDiameter, this);
    m_spinner->setColor(secondaryTextColor());
    row->addWidget(m_spinner);

    m_clear = new QToolButton(this);
    m_clear->setAutoRaise(true);
    m_clear->setIcon(Symbol::icon(QStringLiteral("xmark.circle.fill"), secondaryTextColor(), 14));
    m_clear->setToolTip(QStringLiteral("Borrar la búsqueda (Esc)"));
    row->addWidget(m_clear);

    m_subfolders = new QToolButton(this);
    m_subfolders->setText(QStringLiteral("Subcarpetas"));
    m_subfolders->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_subfolders->setAutoRaise(true);
    // refresh() shows and hides the toggle through this effect, not with setVisible() as it does
    // for the spinner and the clear button.
    m_subfoldersMotion = new ScaleFadeEffect(*m_subfolders);
    row->addWidget(m_subfolders);

    m_separator = new QFrame(this);
    m_separator->setFixedSize(1, 14);
    m_separator->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 31);"));
    row->addWidget(m_separator);

    m_advanced = new QToolButton(this);
    m_advanced->setAutoRaise(true);
    m_advanced->setToolTip(withKey(QStringLiteral("Búsqueda avanzada"), QStringLiteral("⌥⌘F")));
    row->addWidget(m_advanced);

    // textEdited is sent only for the user's edits, unlike textChanged, so the setText() in
    // refresh() does not come back here as a new search.
    connect(m_text, &QLineEdit::textEdited, &m_state.search(), &SearchState::setQuickSearchText);
    // The line edit is not touched here; it follows the state's text through refresh().
    connect(m_clear, &QToolButton::clicked, &m_state.search(), &SearchState::exitSearchResults);
    connect(m_subfolders, &QToolButton::clicked, this,
        [this] { m_state.search().setSearchSubfolders(!m_state.search().searchSubfolders()); });
    connect(
        m_advanced, &QToolButton::clicked, this, [this] { m_state.search().openAdvancedSearch(); });
    connect(&m_state.search(), &SearchState::searchFocusTickChanged, this,
        [this] { m_text->setFocus(Qt::ShortcutFocusReason); });
    for (const auto signal : { &SearchState::searchTextChanged,
             &SearchState::searchSubfoldersChanged, &SearchState::searchRunningChanged }) {
        connect(&m_state.search(), signal, this, &QuickSearchField::refresh);
    }
    connect(&m_state, &CoreState::filterChanged, this, &QuickSearchField::refresh);

    m_widen = new QVariantAnimation(this);
    m_widen->setDuration(180);
    m_widen->setEasingCurve(QEasingCurve::OutCubic);
    // A fixed width makes minimum and maximum equal, which lets widenTo() read the current step
    // back from maximumWidth().
    connect(m_widen, &QVariantAnimation::valueChanged, m_text,
        [this](const QVariant &width) { m_text->setFixedWidth(width.toInt()); });

    FolderSearchCenter &center = FolderSearchCenter::shared();
    // Starts as a hidden child of the field, which may have no window around it yet;
    // placeDropdown() moves it over before it is first shown.
    m_dropdown = new FolderResultsDropdown(m_state.app(), center, this);
    m_dropdown->hide();
    m_fade = new QPropertyAnimation(m_dropdown, "opacity", this);
    m_fade->setDuration(150);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // A finished fade in arrives here too, so the panel is hidden only when it is no longer
        // wanted. The pointer is tested because the window may have deleted the panel.
        if (!m_dropdownShown && m_dropdown)
            m_dropdown->hide();
    });
    connect(&center, &FolderSearchCenter::hitsChanged, this, &QuickSearchField::refreshDropdown);
    connect(
        &center, &FolderSearchCenter::searchingChanged, this, &QuickSearchField::refreshDropdown);
    connect(m_dropdown, &FolderResultsDropdown::hoveringChanged, this,
        &QuickSearchField::refreshDropdown);
    // The field is not visible yet, so this sets its first width at once, without easing.
    refresh();
}

QuickSearchField::~QuickSearchField()
{
    // Once hung on the window, the panel would not go with the field's own children. If the window
    // deleted it first, the QPointer is null and this does nothing.
    delete m_dropdown.data();
}

FolderResultsDropdown *QuickSearchField::dropdown() const
{
    return m_dropdown;
}

bool QuickSearchField::isActive() const
{
    // The text is read from the state, so a search set from elsewhere also widens the field, even
    // without focus.
    return m_text->hasFocus() || !m_state.search().searchText().isEmpty();
}

bool QuickSearchField::eventFilter(QObject *watched, QEvent *event)
{
    // Follows resizes of the window that holds the panel. If the field is itself that window,
    // resizeEvent() does this instead.
    if (m_dropdown && watched == m_dropdown->parentWidget() && watched != this
        && event->type() == QEvent::Resize)
        placeDropdown();
    if (watched == m_text) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            refresh();
            // The capsule's fill and border depend on the focus, and refresh() does not repaint
            // them itself.
            update();
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            // Escape and Return belong to the field, before any shortcut or key command.
            const int key = static_cast<QKeyEvent *>(event)->key();
            const bool escape = key == Qt::Key_Escape;
            const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
            if (!escape && !enter)
                break;
            event->accept();
            // Accepting the ShortcutOverride makes Qt send the key on as a KeyPress instead of
            // firing a shortcut. Acting only on the KeyPress keeps one stroke from being handled
            // twice.
            if (event->type() == QEvent::KeyPress) {
                if (escape)
                    m_state.search().exitSearchResults();
                // Return just gives up the focus and leaves the search standing, while Escape has
                // ended it first. The FocusOut that follows comes through this filter and
                // refreshes the field.
                m_text->clearFocus();
            }
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QColor QuickSearchField::fillColor() const
{
    // Focus outranks hover, so a focused field stays at 0.1 with the pointer over it.
    const double opacity = m_text->hasFocus() ? 0.1 : m_hover ? 0.08 : 0.055;
    return withOpacity(Qt::white, opacity);
}

QColor QuickSearchField::borderColor() const
{
    return m_text->hasFocus() ? withOpacity(accentColor(), 0.75) : withOpacity(Qt::white, 0.07);
}

void QuickSearchField::paintEvent(QPaintEvent *)
{
    // A capsule, its 1-point border inside the edge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel keeps the whole stroke inside the widget. A field 30 high gives an
    // edge 29 high and a radius of 14.5, so the ends are half circles.
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = edge.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(edge, radius, radius);
    painter.fillPath(capsule, fillColor());
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(capsule);
}

void QuickSearchField::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hover = true;
    update();
}

void QuickSearchField::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hover = false;
    update();
}

void QuickSearchField::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The panel hangs on the window and does not move along with the field by itself.
    if (m_dropdownShown)
        placeDropdown();
}

void QuickSearchField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_dropdownShown)
        placeDropdown();
}

void QuickSearchField::refreshDropdown()
{
    if (!m_dropdown)
        return;
    const FolderSearchCenter &center = FolderSearchCenter::shared();
    // Hover counts beside focus so that the panel stays if a press on it takes the focus from the
    // text. A search still running opens it before the first hit.
    const bool wanted = (m_text->hasFocus() || m_dropdown->isHovering())
        && !m_state.search().searchText().isEmpty()
        && (!center.hits().isEmpty() || center.searching());
    // Every refresh() ends here, so an unchanged answer must leave a running fade alone.
    if (wanted == m_dropdownShown)
        return;
    m_dropdownShown = wanted;
    m_fade->stop();
    if (wanted) {
        // A panel still fading out is not hidden and keeps its opacity: wanted again at 0.4, it
        // fades from 0.4 to 1. Only a hidden one starts from 0.
        if (m_dropdown->isHidden())
            m_dropdown->setOpacity(0);
        // Placing comes before show() because it may change the parent, and setParent() hides a
        // widget.
        placeDropdown();
        m_dropdown->show();
    }
    m_fade->setStartValue(m_dropdown->opacity());
    m_fade->setEndValue(wanted ? 1.0 : 0.0);
    m_fade->start();
}

void QuickSearchField::placeDropdown()
{
    // Over the window's content, which a child of the field could not reach.
    QWidget *host = window();
    if (m_dropdown->parentWidget() != host) {
        // The filter has to come off while parentWidget() still names the old parent; otherwise
        // resizes of a former window would go on arriving here.
        m_dropdown->parentWidget()->removeEventFilter(this);
        m_dropdown->setParent(host);
        if (host != this)
            host->installEventFilter(this);
    }
    // The size is settled first, as the panel's width decides x below.
    m_dropdown->adjustSize();
    // Hung from the field's trailing corner, 38 points below its top (never over a field made
    // taller by a large desktop font): the panel, wider than the field, reaches back over the
    // bar rather than past the window's edge.
    const QPoint corner = mapTo(host, QPoint(width(), 0));
    // In a window 1200 wide, a corner at 1000 and a panel 360 wide give x = 640; a corner at 300
    // would give -60, which becomes 0. The inner max keeps the upper bound from going below the
    // lower one, which std::clamp does not allow, when the panel is wider than the window.
    const int x = std::clamp(
        corner.x() - m_dropdown->width(), 0, std::max(0, host->width() - m_dropdown->width()));
    // A field 30 high gives max(38, 32), so 38; one 44 high gives 46, two points below its bottom
    // edge.
    m_dropdown->move(x, corner.y() + std::max(kDropdownDrop, height() + 2));
    m_dropdown->raise();
}

void QuickSearchField::widenTo(int width)
{
    const bool running = m_widen->state() == QAbstractAnimation::Running;
    // refresh() may ask for the same width many times during one run, and starting over each time
    // would draw the easing out.
    if (running && m_widen->endValue().toInt() == width)
        return;
    m_widen->stop();
    // Off screen there is nothing to see, so the width jumps to its goal.
    if (!isVisible()) {
        m_text->setFixedWidth(width);
        return;
    }
    // The width last set, which the layout may not have given the field yet.
    const int from = m_text->maximumWidth();
    if (from == width)
        return;
    // Starting from the last step makes a reversal smooth: if the focus goes at 120, the field
    // eases from 120 back to 58.
    m_widen->setStartValue(from);
    m_widen->setEndValue(width);
    m_widen->start();
}

void QuickSearchField::refresh()
{
    // setText() moves the cursor to the end, so it is called only when the state's text differs,
    // not after every key typed.
    if (m_text->text() != m_state.search().searchText())
        m_text->setText(m_state.search().searchText());
    const bool active = isActive();
    const bool on = m_state.search().searchSubfolders();
    const QColor symbolColor = active ? accentColor() : secondaryTextColor();
    m_symbol->setPixmap(Symbol::pixmap(QStringLiteral("magnifyingglass"), symbolColor, 14));
    widenTo(active ? kActiveWidth : kIdleWidth);
    m_spinner->setVisible(m_state.search().searchRunning());
    // The button stays hidden while a search runs, when the spinner takes its place; Escape still
    // ends the search then.
    m_clear->setVisible(
        !m_state.search().searchRunning() && !m_state.search().searchText().isEmpty());
    m_subfoldersMotion->setPresent(active || on);
    m_subfolders->setIcon(Symbol::icon(QStringLiteral("square.stack.3d.down.right"),
        on ? QColor(Qt::white) : secondaryTextColor(), 12));
    m_subfolders->setToolTip(on
            ? QStringLiteral("Busca también en todas las subcarpetas (en la raíz de un disco, en "
                             "todo el disco). Pulsa para buscar solo aquí")
            : QStringLiteral(
                "Busca solo en esta carpeta. Pulsa para incluir todas las subcarpetas"));
    const QColor fill = on ? withOpacity(accentColor(), 0.85) : withOpacity(Qt::white, 0.08);
    // The label in pixels too, so that it stays smaller than the field's 13-pixel text.
    m_subfolders->setStyleSheet(
        QStringLiteral("QToolButton { border-radius: 9px; padding: 3px 7px; background: %1; "
                       "color: %2; font-size: 11px; font-weight: 500; }")
            .arg(fill.name(QColor::HexArgb),
                (on ? QColor(Qt::white) : secondaryTextColor()).name(QColor::HexArgb)));
    // This colour depends on the filter's advanced part, which is why filterChanged leads to
    // refresh() as well.
    m_advanced->setIcon(Symbol::icon(QStringLiteral("slider.horizontal.3"),
        m_state.filter().advanced ? accentColor() : secondaryTextColor(), 14));
    // Changes of focus and text reach the panel through this call; hits, the folder search's
    // progress and hover call refreshDropdown() directly.
    refreshDropdown();
}
