/*
 * Paints a list of faces as tiles in a single widget and turns mouse positions back into faces.
 * Layout, painting and hit testing all rest on the same column count, worked out from the width,
 * so they have to change together. The marks belong to the sheet: a click asks it to toggle a
 * face, and its pickedChanged signal brings the repaint. A single click goes through a timer,
 * which a double-click stops before opening the photo.
 */
#include "people/ui/FaceGrid.h"

#include "model/CoreState.h"
#include "people/FaceRecord.h"
#include "people/PeopleState.h"
#include "people/ui/FaceThumb.h"
#include "people/ui/PeopleSheet.h"
#include "people/ui/PeopleWidgets.h"
#include "views/common/Accent.h"
#include "views/common/Symbol.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QTimer>
#include <QToolTip>

FaceGrid::FaceGrid(PeopleSheet &sheet, const QList<FaceRef> &faces, const QSet<FaceRef> &samples,
    const std::optional<QUuid> &person, int inset, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_faces(faces)
    , m_samples(samples)
    , m_person(person)
    , m_inset(inset)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    // The waiting face is taken out before the sheet is called, so one click toggles at most once.
    connect(m_clickTimer, &QTimer::timeout, this, [this] {
        if (const std::optional<FaceRef> face = std::exchange(m_clicked, std::nullopt))
            m_sheet.togglePicked(*face);
    });
    connect(&sheet, &PeopleSheet::pickedChanged, this, qOverload<>(&QWidget::update));
}

// n tiles need n * 78 + (n - 1) * 8 points, so adding one gap to the free width makes every column
// a step of 86. A width of 400 with an inset of 20 gives (360 + 8) / 86 = 4 columns. The minimum
// of one keeps the callers from dividing by zero.
int FaceGrid::columns(int width) const
{
    return std::max(1, (width - 2 * m_inset + spacing) / (tileSize + spacing));
}

int FaceGrid::heightForWidth(int width) const
{
    // Without this, zero rows would count as -1 gaps and take 8 points off the height.
    if (m_faces.isEmpty())
        return 2 * m_inset;
    const int perRow = columns(width);
    // Rounded up, so a partly filled last row counts: 10 faces in 4 columns make 3 rows, 3 * 78 +
    // 2 * 8 = 250 points plus the insets.
    const int rowCount = int((m_faces.size() + perRow - 1) / perRow);
    return 2 * m_inset + rowCount * tileSize + (rowCount - 1) * spacing;
}

// Room for eight columns, 8 * 78 + 7 * 8 = 680 points plus the insets.
QSize FaceGrid::sizeHint() const
{
    const int width = 2 * m_inset + 8 * tileSize + 7 * spacing;
    return { width, heightForWidth(width) };
}

QSize FaceGrid::minimumSizeHint() const
{
    // One tile: the height follows the width given (heightForWidth), so that a scroll area makes
    // the page as tall as its faces fill at the page's width, not in a single column.
    const int width = 2 * m_inset + tileSize;
    return { width, m_faces.isEmpty() ? 2 * m_inset : width };
}

// Places tiles row by row at the widget's present width, so the result holds only until the next
// resize. In 4 columns, position 5 is row 1, column 1, 86 points right of and below the first
// tile.
QRect FaceGrid::tileRect(int position) const
{
    const int perRow = columns(width());
    const int row = position / perRow;
    const int column = position % perRow;
    return { m_inset + column * (tileSize + spacing), m_inset + row * (tileSize + spacing),
        tileSize, tileSize };
}

// The inverse of tileRect; the insets, the gaps and the empty places after the last face give
// none.
std::optional<int> FaceGrid::positionAt(const QPoint &point) const
{
    const int perRow = columns(width());
    const int x = point.x() - m_inset;
    const int y = point.y() - m_inset;
    // Tested before dividing: integer division rounds towards zero, so -5 would otherwise land in
    // column 0 and pass the gap test as well.
    if (x < 0 || y < 0)
        return std::nullopt;
    const int column = x / (tileSize + spacing);
    const int row = y / (tileSize + spacing);
    // The remainder is the offset within a step of 86; 78 to 85 is the gap after a tile.
    if (column >= perRow || x % (tileSize + spacing) >= tileSize
        || y % (tileSize + spacing) >= tileSize)
        return std::nullopt;
    const int position = row * perRow + column;
    if (position >= m_faces.size())
        return std::nullopt;
    return position;
}

void FaceGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = accentColor();
    for (int position = 0; position < m_faces.size(); ++position) {
        const QRect tile = tileRect(position);
        if (!event->rect().intersects(tile))
            continue;
        const FaceRef &face = m_faces.at(position);
        // Looked up at each paint, so a face no longer in the index falls back to the symbol.
        const std::optional<FaceRecord> record = m_sheet.state().people().faceRecord(face);
        FaceThumb::paint(painter, tile, record ? record->thumb : QByteArray(),
            QStringLiteral("person.crop.square"));
        if (m_sheet.picked().contains(face)) {
            // A 3-point line inside the tile's edge.
            QPainterPath border;
            // The pen is centred on the path, so moving it in by half its 3 points keeps the line
            // inside the tile. The radius shrinks as much, from the thumbnail's 10 to 8.5.
            border.addRoundedRect(QRectF(tile).adjusted(1.5, 1.5, -1.5, -1.5), 8.5, 8.5);
            painter.strokePath(border, QPen(accent, 3));
        }
        if (m_samples.contains(face)) {
            // A white star on an accent disc, 3 points in from the top-right corner.
            constexpr int badge = 20;
            // QRect::right() is one less than the true edge, hence the + 1.
            const QRectF disc(tile.right() + 1 - 3 - badge, tile.top() + 3, badge, badge);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            // Smaller than the symbol drawn over it, the white shows through where the symbol is
            // transparent.
            painter.drawEllipse(disc.adjusted(3, 3, -3, -3));
            painter.drawPixmap(disc.toRect(),
                Symbol::pixmap(
                    QStringLiteral("star.circle.fill"), accent, badge, devicePixelRatioF()));
        }
    }
}

bool FaceGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<int> position = positionAt(help->pos());
        if (!position) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const FaceRef &face = m_faces.at(*position);
        QString text = m_sheet.photoName(face);
        if (m_samples.contains(face)) {
            const QRect tile = tileRect(*position);
            // Must stay the same square as the badge in paintEvent: 23 is its side of 20 plus the
            // margin of 3.
            const QRect badge(tile.right() + 1 - 23, tile.top() + 3, 20, 20);
            if (badge.contains(help->pos()))
                text = QStringLiteral("Cara de muestra");
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(
                help->globalPos(), PeopleWidgets::plainToolTip(text), this, tileRect(*position));
        return true;
    }
    return QWidget::event(event);
}

void FaceGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const std::optional<int> position = positionAt(event->position().toPoint());
    if (!position)
        return;
    // The toggle waits for the double-click time: a double-click opens the photo instead.
    m_clicked = m_faces.at(*position);
    m_clickTimer->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

// Qt delivers the second press here instead of to mousePressEvent. The first press has already
// started the timer, so both it and the waiting face are cleared, or the face would be toggled as
// well.
void FaceGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_clickTimer->stop();
    m_clicked.reset();
    const std::optional<int> position = positionAt(event->position().toPoint());
    if (position)
        m_sheet.goToPhoto(m_faces.at(*position).photo);
}

void FaceGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_person)
        return;
    const std::optional<int> position = positionAt(event->pos());
    if (!position)
        return;
    QMenu *menu = m_sheet.faceMenu(m_faces.at(*position), *m_person, &m_sheet);
    // popup returns at once, so the menu has to outlive this call and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
