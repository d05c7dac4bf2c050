/*
 * Lays a row of launcher tiles between a header and a close button and fits them to the width the
 * panel is given. The constructor makes one tile for each entry of launcherItems(), and the
 * position in that list is the only link between the two: refresh() and run() fetch the list anew
 * and look entries up by index, so its order has to hold while the panel lives. Resizes and
 * changed titles both end in arrange(), which measures the tiles, picks an arrangement and fixes
 * the sizes. A click goes through run(), which closes first and acts later.
 */
#include "app/LauncherPanel.h"

#include "app/CloseGlyph.h"
#include "app/LauncherItems.h"
#include "app/LauncherTile.h"
#include "model/CoreState.h"
#include "platform/workspace/Workspace.h"
#include "views/bars/PanelMotion.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/SymbolDrawing.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kTileSpacing = 6;
constexpr int kPadX = 20;
constexpr int kMinSpace = 12;
constexpr int kHeaderWidth = 230;
constexpr int kCloseSide = 28;
constexpr int kRunDelayMs = 140;

} // namespace

LauncherPanel::LauncherPanel(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("LauncherPanel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kPadX, 0, kPadX, 0);
    layout->setSpacing(0);
    // The overlay gives the panel its width; the tiles fit themselves into it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    m_header = new QWidget(this);
    // arrange() subtracts this same width from the room for the tiles, so the header must not grow
    // with a long folder name.
    m_header->setFixedWidth(kHeaderWidth);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(10);
    auto *icon = new QLabel(m_header);
    icon->setFixedSize(34, 34);
    icon->setPixmap(QApplication::windowIcon().pixmap(34, 34));
    // An icon may hand back a pixmap smaller than asked for; scaling makes it fill the 34 by 34
    // label.
    icon->setScaledContents(true);
    header->addWidget(icon);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    // A folder's name longer than the header is shortened at its end.
    m_headerTitle = new ElidedLabel(m_header);
    m_headerTitle->setFont(SymbolDrawing::uiFont(13.5, QFont::DemiBold));
    m_headerSubtitle = new QLabel(m_header);
    m_headerSubtitle->setTextFormat(Qt::PlainText);
    m_headerSubtitle->setFont(SymbolDrawing::uiFont(11));
    QPalette tertiary = m_headerSubtitle->palette();
    tertiary.setColor(QPalette::WindowText, tertiaryTextColor());
    m_headerSubtitle->setPalette(tertiary);
    lines->addStretch(1);
    lines->addWidget(m_headerTitle);
    lines->addWidget(m_headerSubtitle);
    lines->addStretch(1);
    header->addLayout(lines, 1);
    layout->addWidget(m_header);
    layout->addSpacing(kMinSpace);
    // This stretch and the equal one after the scroll area share the spare width, which centres
    // the row between its neighbours.
    layout->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An ordinary wheel turns vertically: over the row it scrolls sideways.
    m_scroll->viewport()->installEventFilter(this);
    // The row keeps the size arrange() gives it. If the scroll area resized it to the viewport,
    // there would be nothing to scroll.
    m_scroll->setWidgetResizable(false);
    m_row = new QWidget(m_scroll);
    // The panel's gradient shows through the scrolling area.
    for (QWidget *clear : { static_cast<QWidget *>(m_scroll), m_scroll->viewport(), m_row }) {
        // QScrollArea::setWidget turns the row's background filling on again, so it is the
        // transparent colour that keeps the gradient visible there, not the flag alone.
        QPalette colors = clear->palette();
        colors.setColor(QPalette::Window, Qt::transparent);
        colors.setColor(QPalette::Base, Qt::transparent);
        clear->setPalette(colors);
        clear->setAutoFillBackground(false);
    }
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kTileSpacing);
    const QList<LauncherItem> items = launcherItems(m_state.app());
    for (int i = 0; i < items.size(); ++i) {
        auto *tile = new LauncherTile(items.at(i).icon, items.at(i).title, items.at(i).hint, m_row);
        row->addWidget(tile);
        // The index is captured, not the item: run() looks the action up when it is needed.
        connect(tile, &QAbstractButton::clicked, this, [this, i] { run(i); });
        m_tiles.append(tile);
    }
    m_scroll->setWidget(m_row);
    layout->addWidget(m_scroll, 0, Qt::AlignVCenter);

    layout->addStretch(1);
    layout->addSpacing(kMinSpace);
    m_close = new CloseGlyph(kCloseSide, QStringLiteral("Cerrar (Esc)"), this);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        PanelMotions::with(PanelMotion::easeOut, [this] { m_state.setShowLauncher(false); });
    });
    layout->addWidget(m_close, 0, Qt::AlignVCenter);
    refresh();
}

// Leaves the number of tiles as it is; a list of another length is followed only as far as both
// reach. The comparison with the old title comes before setTitle(), which would otherwise hide the
// change.
void LauncherPanel::refresh()
{
    const QList<LauncherItem> items = launcherItems(m_state.app());
    bool retitled = false;
    for (int i = 0; i < items.size() && i < m_tiles.size(); ++i) {
        LauncherTile *tile = m_tiles.at(i);
        retitled = retitled || tile->title() != items.at(i).title;
        tile->setTitle(items.at(i).title);
        tile->setEnabled(items.at(i).enabled);
    }
    // A new title may need another width: the tiles are fitted again.
    if (retitled)
        arrange();
    const std::optional<QString> &folder = m_state.folder();
    m_headerTitle->setText(folder ? Workspace::displayName(*folder) : QStringLiteral("Kavlo"));
    const qsizetype count = m_state.photos().size();
    // One photo gives "1 imagen · " and the shortcut, two give "2 imágenes · ". With no folder, or
    // a folder without photos, the line tells how to close the palette instead.
    m_headerSubtitle->setText(folder && count > 0
            ? QString::number(count)
                + (count == 1 ? QStringLiteral(" imagen · ") : QStringLiteral(" imágenes · "))
                + linuxShortcutText(QStringLiteral("⌘K"))
            : QStringLiteral("%1 · Esc para cerrar").arg(linuxShortcutText(QStringLiteral("⌘K"))));
}

void LauncherPanel::run(int index)
{
    m_state.setShowLauncher(false);
    const QPointer<CoreState> state(&m_state);
    // The timer hangs on the state and the lambda holds no pointer to the panel, so the action
    // still runs if the panel is gone by then. The list is fetched after the delay, and an index
    // past its end or an entry without an action does nothing.
    QTimer::singleShot(kRunDelayMs, &m_state, [state, index] {
        if (!state)
            return;
        const QList<LauncherItem> items = launcherItems(state->app());
        if (index >= 0 && index < items.size() && items.at(index).action)
            items.at(index).action();
    });
}

bool LauncherPanel::showsHeader() const
{
    // With sixteen tiles the limit is 128 * 16 + 330 = 2378, so the header appears from a width of
    // 2379.
    return width() > 128 * int(m_tiles.size()) + 330;
}

void LauncherPanel::arrange()
{
    m_header->setVisible(showsHeader());
    // Mirrors the margins, spacings and fixed widths set in the constructor; a change there has to
    // be made here too. A width of 1200 without the header leaves 1200 - 40 - 24 - 28 = 1108 for
    // the tiles.
    const int available
        = width() - 2 * kPadX - 2 * kMinSpace - kCloseSide - (showsHeader() ? kHeaderWidth : 0);
    // The size of the row of tiles, with or without their shortcuts.
    const auto rowSize = [this](bool hints) {
        // Measuring has a side effect: each tile is really switched to the asked form, because its
        // sizeHint() depends on it. The last call therefore decides how the tiles look.
        QSize size(kTileSpacing * (int(m_tiles.size()) - 1), 0);
        for (LauncherTile *tile : std::as_const(m_tiles)) {
            tile->setShowHint(hints);
            size.rwidth() += tile->sizeHint().width();
            size.setHeight(qMax(size.height(), tile->sizeHint().height()));
        }
        return size;
    };
    const auto fits = [this, available](const QSize &size) {
        return size.width() <= available && size.height() <= height();
    };
    if (fits(rowSize(true)))
        m_arrangement = Arrangement::withHints;
    else if (fits(rowSize(false)))
        m_arrangement = Arrangement::compact;
    else
        m_arrangement = Arrangement::scrolling;
    // Measured once more in the chosen form, before the tiles' sizes are fixed from their hints.
    const QSize natural = rowSize(m_arrangement == Arrangement::withHints);
    // Each tile keeps its natural size; the row scrolls when it is wider than the room, with the
    // scroll bar below it as the sign that more tiles follow.
    for (LauncherTile *tile : std::as_const(m_tiles))
        tile->setFixedSize(tile->sizeHint());
    m_row->resize(natural);
    const bool scrolls = m_arrangement == Arrangement::scrolling;
    m_scroll->setHorizontalScrollBarPolicy(
        scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int bar = scrolls ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0;
    // The scroll area is never wider than the row nor narrower than zero: 1108 of room for a row
    // of 1882 gives 1108, for a row of 900 gives 900. The bar's height is added so that it does
    // not cover the tiles.
    m_scroll->setFixedSize(qBound(0, available, natural.width()), natural.height() + bar);
}

bool LauncherPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel
        && m_arrangement == Arrangement::scrolling) {
        // A horizontal scroll bar takes a vertical wheel turn as its own movement. Returning true
        // keeps the viewport from handling the same event again.
        QCoreApplication::sendEvent(m_scroll->horizontalScrollBar(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// QWidget's own handler leaves a press ignored, which would pass it up to the parent widget.
void LauncherPanel::mousePressEvent(QMouseEvent *event)
{
    // Only the dimmed window around the strip closes the palette: a press on the strip, beside
    // the tiles or on a tile that is off, ends here.
    event->accept();
}

void LauncherPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void LauncherPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(0.14f, 0.14f, 0.14f));
    gradient.setColorAt(1, QColor::fromRgbF(0.105f, 0.105f, 0.105f));
    painter.fillRect(rect(), gradient);
    QColor line = accentColor();
    line.setAlphaF(0.55f);
    painter.fillRect(QRectF(0, height() - 1.5, width(), 1.5), line);
}
