/*
 * Builds the map sheet's widgets around one GeoSheet, which the header, side panel, map, card,
 * strip and footer all receive. What the user does goes into that object, and its changed signal
 * comes back to refresh(), which updates the header and the strip's controls from the derived
 * state. Progress changes in CoreState lead to the same refresh(). One GeoThumbs is shared by the
 * side panel, map, card and strip, so a picture fetched for one of them is at hand for the others.
 * The first show event, not the constructor, tells the model that the sheet has appeared.
 */
#include "geo/ui/GeoSheetView.h"

#include "geo/GeoSheet.h"
#include "geo/ui/ClusterCard.h"
#include "geo/ui/GeoFooter.h"
#include "geo/ui/GeoHeader.h"
#include "geo/ui/GeoSidePanel.h"
#include "geo/ui/GeoThumbs.h"
#include "geo/ui/MapView.h"
#include "geo/ui/PhotoStrip.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "views/common/ControlColors.h"
#include "views/common/Divider.h"
#include "views/common/Accent.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SmallControl.h"
#include "views/common/Symbol.h"
#include "views/common/FocusScreen.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The strip filters in the order of their segments.
constexpr StripFilter kFilterOrder[]
    = { StripFilter::without, StripFilter::with, StripFilter::inView, StripFilter::all };

// PlainText turns off QLabel's automatic detection of rich text, so a text that happens to look
// like markup is shown as it is. Only the WindowText role of the label's own palette changes.
QLabel *secondary(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    label->setPalette(palette);
    return label;
}

} // namespace

GeoSheetView::GeoSheetView(CoreState &state, QDialog &dialog)
    : QWidget(&dialog)
    , m_state(state)
    , m_sheet(new GeoSheet(state.app(), this))
    , m_thumbs(new GeoThumbs(this))
{
    setObjectName(QStringLiteral("geoSheet"));
    // A dialog without a parent passes null here, and sheetSize() then works from the primary
    // screen alone.
    m_sheet->size = sheetSize(dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr);
    openAtSize(*this, m_sheet->size, &dialog);
    m_sheet->dismiss = [&dialog] { dialog.reject(); };
    // QDialog emits finished after accept as well as reject, so the model hears of the close
    // whichever way the dialog ends.
    connect(&dialog, &QDialog::finished, m_sheet, &GeoSheet::sheetClosed);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The first `this` is the overlay parent: the suggestion list can then reach below the header,
    // over the rest of the sheet.
    m_header = new GeoHeader(*m_sheet, state, this, this);
    column->addWidget(m_header);
    column->addWidget(faintDivider(this));
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    m_side = new GeoSidePanel(*m_sheet, state, *m_thumbs, this);
    middle->addWidget(m_side);
    QFrame *upright = faintDivider(this);
    upright->setFrameShape(QFrame::VLine);
    middle->addWidget(upright);
    m_map = new MapView(*m_sheet, *m_thumbs, this);
    middle->addWidget(m_map, 1);
    column->addLayout(middle, 1);
    // The card lies over the bottom of the map, 14 points in.
    m_card = new ClusterCard(*m_sheet, *m_thumbs, m_map);
    // This layout belongs to the map widget itself, and its stretch takes the free height so that
    // the card keeps to the bottom. The map's zoom buttons are not part of it; MapView places them
    // when it is resized.
    auto *overMap = new QVBoxLayout(m_map);
    overMap->setContentsMargins(14, 14, 14, 14);
    overMap->addStretch(1);
    overMap->addWidget(m_card);
    column->addWidget(faintDivider(this));
    column->addWidget(makeStripArea());
    column->addWidget(faintDivider(this));
    m_footer = new GeoFooter(*m_sheet, this);
    column->addWidget(m_footer);

    // Esc leaves a mode first; the dialog's own reject is not used for it.
    dialog.installEventFilter(this);
    // The window context lets the shortcut work wherever the focus is in the dialog's window, not
    // just on this widget. While CoreState has a progress, the key does nothing.
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, [this] {
        if (!m_state.progress())
            m_sheet->undoLast();
    });

    // refresh() uses the header, the filters and the strip stack, so these connections and the
    // first call must come after all of them have been built.
    connect(m_sheet, &GeoSheet::changed, this, &GeoSheetView::refresh);
    connect(&state, &CoreState::progressChanged, this, &GeoSheetView::refresh);
    refresh();
}

GeoSheetView::~GeoSheetView() = default;

// With a window, both its frame and the available area of its screen count. Without one the frame
// stays unset and the primary screen is used; if there is no screen either, both values go on
// empty.
QSize GeoSheetView::sheetSize(const QWidget *window)
{
    std::optional<QSize> frame;
    std::optional<QSize> screen;
    if (window) {
        frame = window->frameGeometry().size();
        if (const QScreen *on = window->screen())
            screen = on->availableGeometry().size();
    } else if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        screen = primary->availableGeometry().size();
    }
    return GeoSheet::sheetSize(frame, screen);
}

QWidget *GeoSheetView::makeStripArea()
{
    auto *area = new QWidget(this);
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(16, 10, 16, 6);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_filters = new SegmentedPicker(SegmentedPicker::indexed(m_sheet->filterTitles()), area);
    m_filters->setFixedWidth(520);
    // The header's controls are small ones.
    for (int i = 0; i < m_filters->count(); ++i)
        SmallControl::apply(*m_filters->segment(i));
    row->addWidget(m_filters);
    // The chosen value is a segment's position and serves as index into kFilterOrder: position 2
    // gives StripFilter::inView. filterTitles() must therefore list its titles in that same order.
    connect(m_filters, &SegmentedPicker::chosen, m_sheet,
        [this](double index) { m_sheet->setStripFilter(kFilterOrder[int(index)]); });
    row->addStretch(1);
    m_count = secondary(area);
    row->addWidget(m_count);
    m_selectShown = new QPushButton(QStringLiteral("Seleccionar las que se ven"), area);
    SmallControl::apply(*m_selectShown);
    connect(m_selectShown, &QPushButton::clicked, m_sheet, &GeoSheet::selectShown);
    row->addWidget(m_selectShown);
    m_clear = new QPushButton(QStringLiteral("Ninguna"), area);
    SmallControl::apply(*m_clear);
    connect(m_clear, &QPushButton::clicked, m_sheet, &GeoSheet::clearStripSelection);
    row->addWidget(m_clear);
    column->addLayout(row);

    m_stripStack = new QStackedWidget(area);
    m_strip = new PhotoStrip(*m_sheet, *m_thumbs, m_stripStack);
    m_empty = secondary(m_stripStack);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(110);
    m_stripStack->addWidget(m_strip);
    m_stripStack->addWidget(m_empty);
    // The fixed height is that of the strip, so changing between the strip and the empty message
    // does not move the map above or the footer below.
    m_stripStack->setFixedHeight(PhotoStrip::kHeight);
    column->addWidget(m_stripStack);
    return area;
}

QString GeoSheetView::headerLine() const
{
    return m_header->countLine();
}

// Reads everything from the model and keeps nothing of its own, so it can run after each change.
// The loop's 4 must match both kFilterOrder and the number of titles.
void GeoSheetView::refresh()
{
    const GeoSheet::Derived &d = m_sheet->derived();
    m_header->refresh();
    const QStringList titles = m_sheet->filterTitles();
    for (int i = 0; i < 4; ++i) {
        m_filters->segment(i)->setText(titles[i]);
        if (kFilterOrder[i] == m_sheet->stripFilter)
            m_filters->setValue(i);
    }
    m_count->setText(m_sheet->selectionCountText());
    m_selectShown->setEnabled(!d.shown.isEmpty());
    m_clear->setEnabled(!m_sheet->stripSel.isEmpty());
    m_empty->setText(m_sheet->emptyStripMessage());
    // The cast gives the two branches a common type; PhotoStrip and QLabel pointers have none that
    // the conditional operator would find by itself.
    m_stripStack->setCurrentWidget(d.shown.isEmpty() ? static_cast<QWidget *>(m_empty) : m_strip);
}

// Returning true keeps the key from QDialog, which would otherwise reject at once. Esc with a
// modifier passes through, and a child that accepts the key itself takes it before the dialog sees
// it.
bool GeoSheetView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        m_sheet->closeOrCancel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void GeoSheetView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // std::exchange returns the old value, so the first show reads false and reports, while a
    // later show after hiding reads true and does not.
    if (!std::exchange(m_appeared, true))
        m_sheet->sheetAppeared();
}
