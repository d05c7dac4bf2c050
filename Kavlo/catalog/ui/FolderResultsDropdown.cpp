/*
 * Shows the folders found by a FolderSearchCenter as a floating panel: a header with title and
 * spinner above a scrolling list of compact rows. The search object drives it through signals: a
 * change of hits refreshes the header and reconciles the rows, a change of the searching state
 * touches the header alone. Clicking a row leaves the search results, clears the hits and goes to
 * the folder, so the list can be rebuilt while that row's click is still being handled. Pointer
 * entry, exit and hiding all end in one hover flag, which is signalled when it changes.
 */
#include "catalog/ui/FolderResultsDropdown.h"

#include "catalog/FolderSearchCenter.h"
#include "catalog/ui/FolderHitRow.h"
#include "fileops/FileReveal.h"
#include "model/AppState.h"
#include "search/SearchState.h"
#include "views/common/Accent.h"
#include "views/common/BusySpinner.h"
#include "views/common/Divider.h"
#include "views/common/Symbol.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

// The panel's shadow, drawn together with the panel at one opacity so that both fade as one.
class FolderResultsShadow final : public QGraphicsDropShadowEffect
{
public:
    using QGraphicsDropShadowEffect::QGraphicsDropShadowEffect;

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity)
    {
        if (m_opacity == opacity)
            return;
        m_opacity = opacity;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        painter->save();
        // Multiplied into the opacity the painter already has, so a fade of 0.5 inside a parent
        // drawn at 0.5 gives 0.25. The base class draws the panel and its shadow with it.
        painter->setOpacity(painter->opacity() * m_opacity);
        QGraphicsDropShadowEffect::draw(painter);
        painter->restore();
    }

private:
    qreal m_opacity = 1;
};

FolderResultsDropdown::FolderResultsDropdown(
    AppState &state, FolderSearchCenter &center, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_center(center)
{
    setObjectName(QStringLiteral("FolderResultsDropdown"));
    setAttribute(Qt::WA_Hover);
    setFixedWidth(kWidth);
    m_shadow = new FolderResultsShadow(this);
    m_shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.5));
    m_shadow->setBlurRadius(18);
    m_shadow->setOffset(0, 8);
    // The widget takes ownership of the effect, so m_shadow stays valid as long as no other effect
    // is set.
    setGraphicsEffect(m_shadow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The panel takes its ideal height and never stretches.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 9, 12, 9);
    header->setSpacing(8);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(
        Symbol::pixmap(QStringLiteral("folder"), accentColor(), 14, devicePixelRatioF()));
    header->addWidget(symbol);
    m_title = new QLabel(this);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(12);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    header->addWidget(m_title);
    header->addStretch(1);
    m_spinner = new BusySpinner(12, this);
    header->addWidget(m_spinner);
    column->addLayout(header);

    column->addWidget(faintDivider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // SetFixedSize sizes the panel from its contents, so this width is what keeps it from
    // shrinking below kWidth.
    m_scroll->setFixedWidth(kWidth);
    // The panel's own grey shows through the list.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(6, 6, 6, 6);
    m_rows->setSpacing(1);
    m_rows->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);
    m_scroll->installEventFilter(this);
    column->addWidget(m_scroll);

    connect(&m_center, &FolderSearchCenter::hitsChanged, this, [this] {
        refreshHeader();
        rebuildRows();
    });
    connect(&m_center, &FolderSearchCenter::searchingChanged, this,
        &FolderResultsDropdown::refreshHeader);
    // Takes in hits found before the panel existed, for which no signal will come.
    refreshHeader();
    rebuildRows();
}

QList<FolderHitRow *> FolderResultsDropdown::rows() const
{
    return m_shown;
}

qreal FolderResultsDropdown::opacity() const
{
    return m_shadow->opacity();
}

void FolderResultsDropdown::setOpacity(qreal opacity)
{
    m_shadow->setOpacity(opacity);
}

void FolderResultsDropdown::refreshHeader()
{
    // Counts all the hits, so the number can exceed the rows listed, which stop at kRowLimit.
    m_title->setText(FolderHitRow::dropdownTitle(m_center.hits().size()));
    m_spinner->setVisible(m_center.searching());
}

// With rows A, B, C and new hits B, D, A, the rows B and A are reused in the new order, D is built
// and C is retired.
void FolderResultsDropdown::rebuildRows()
{
    // Rows are known by their path; a row whose hit is unchanged stays, with its hover.
    QHash<QString, FolderHitRow *> former;
    // Each row leaves the layout, though not its parent, so that adding them again below follows
    // the order of the hits.
    for (FolderHitRow *row : std::as_const(m_shown)) {
        m_rows->removeWidget(row);
        former.insert(row->hit().path, row);
    }
    m_shown.clear();
    const QList<FolderHit> &hits = m_center.hits();
    for (qsizetype i = 0; i < std::min<qsizetype>(hits.size(), kRowLimit); ++i) {
        const FolderHit &hit = hits.at(i);
        // Taking the row out of the map leaves there, at the end, just the rows without a hit.
        FolderHitRow *row = former.take(hit.path);
        // A row builds its texts and icon once, in its constructor, so a changed hit needs a new
        // row.
        if (row && !(row->hit() == hit)) {
            retire(row);
            row = nullptr;
        }
        if (!row) {
            // A copy, since `hit` refers into the list of the search object, which may have
            // changed by the time of a click.
            const QString path = hit.path;
            row = new FolderHitRow(
                hit, true, [this, path] { open(path); },
                [this, path] { FileReveal::show(m_state, { path }); }, m_list);
        }
        m_rows->addWidget(row);
        row->show();
        m_shown.append(row);
    }
    for (FolderHitRow *row : std::as_const(former))
        retire(row);
    // The list takes the rows' height up to its limit; longer lists scroll.
    m_list->adjustSize();
    // The hint includes 12 px of margins, which is the height left when there are no hits.
    m_scroll->setFixedHeight(std::min(m_rows->sizeHint().height(), kListHeight));
}

void FolderResultsDropdown::retire(FolderHitRow *row)
{
    // Later: the row may be the one whose click is clearing the hits.
    row->hide();
    row->deleteLater();
}

void FolderResultsDropdown::open(QString path)
{
    m_state.search().exitSearchResults();
    m_center.clear();
    m_state.goToFolder(path, false, false);
}

void FolderResultsDropdown::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    // Stored before the signal, so that a slot that hides the panel finds the new value and
    // hideEvent can report the end of the hover.
    m_hovering = hovering;
    Q_EMIT hoveringChanged(hovering);
}

void FolderResultsDropdown::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void FolderResultsDropdown::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void FolderResultsDropdown::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden panel gets no leave event: the pointer is no longer over it.
    setHovering(false);
}

bool FolderResultsDropdown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll && event->type() == QEvent::Resize) {
        // The list and its scroll bar keep inside the panel's rounded lower corners.
        const QRectF area(m_scroll->rect());
        QPainterPath rounded;
        rounded.addRoundedRect(area, kRadius, kRadius);
        QPainterPath upper;
        upper.addRect(area.adjusted(0, 0, 0, -kRadius));
        // The plain rectangle stops kRadius above the bottom and fills in the upper corners, so
        // the union is rounded at the lower two alone. The mask has a fixed shape and must be made
        // again at each resize.
        m_scroll->setMask(QRegion(rounded.united(upper).toFillPolygon().toPolygon()));
    }
    return QWidget::eventFilter(watched, event);
}

void FolderResultsDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // Half a pixel inwards, the 1 px outline covers whole pixels (0 to 1 at the left edge) and is
    // not cut off by the widget's bounds.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(panel, QColor::fromRgbF(0.13f, 0.13f, 0.13f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
    painter.drawPath(panel);
}
