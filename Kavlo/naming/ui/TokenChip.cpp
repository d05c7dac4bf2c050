/*
 * Draws one block of the name pattern as a capsule and turns clicks, typing, menu choices and
 * drags on it into writes or signals. The constructor reads the block once to choose the child
 * widgets for its kind; after that, refresh() pulls the current block and repaints. Typing and
 * format choices read the block again, change one member and hand it to the write function.
 * Removal, moves and drops only emit signals, because the order of blocks is not known here. Hover
 * and monochrome are the only drawing state kept, and both colour functions depend on them.
 */
#include "naming/ui/TokenChip.h"

#include "model/TextFolding.h"
#include "naming/NamePatternEdit.h"
#include "views/common/ControlColors.h"
#include "views/common/LabelLook.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Used as it is, unlike the point sizes below, which go through SymbolDrawing::pixels().
constexpr int kHeight = 42;
// The symbols' sizes in points: the kind's, the format menu's chevron, the remove button's.
constexpr double kKindSymbolPoints = 13;
constexpr double kChevronPoints = 10;
constexpr double kRemovePoints = 15;

QFont sizedFont(double points, QFont::Weight weight, bool monospaced = false)
{
    QFont font = SymbolDrawing::uiFont(points, weight);
    // Only the family changes; the size and weight asked for stay.
    if (monospaced)
        font.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    return font;
}

QColor primaryTextColor()
{
    return Qt::white;
}

} // namespace

TokenChip::TokenChip(const QUuid &id, TokenRead read, TokenWrite write, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_read(std::move(read))
    , m_write(std::move(write))
{
    setAttribute(Qt::WA_Hover);
    setAcceptDrops(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The read function must already work here, during construction. The kind is read this once,
    // so a block that changed kind would need a new chip.
    build(m_read().kind);
}

// Members that a kind does not use stay null: m_field outside text blocks, m_example in text
// blocks, m_formatMenu where there are no formats. The other methods test these pointers instead
// of the kind.
void TokenChip::build(NameToken::Kind kind)
{
    m_kind = kind;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 9, 0);
    row->setSpacing(8);

    m_symbol = new QLabel(this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    if (kind == NameToken::Kind::text) {
        m_field = new QLineEdit(this);
        m_field->setPlaceholderText(QStringLiteral("escribe…"));
        m_field->setFrame(false);
        m_field->setFont(sizedFont(14, QFont::Medium));
        m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
        m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        // Drops land on the chip, which reorders; the field would paste the id as text.
        m_field->setAcceptDrops(false);
        m_field->installEventFilter(this);
        // An empty text gives 20 points, which the lower limit raises to 70.
        m_field->setFixedWidth(textFieldWidth(QString()));
        // textEdited fires for the user's typing but not for setText(), so the text that refresh()
        // puts in the field is not written back as an edit.
        connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
            m_field->setFixedWidth(textFieldWidth(text));
            // The block is read again at each keystroke, so a format or other member changed
            // meanwhile is kept and only the text is replaced.
            NameToken token = m_read();
            token.text = text;
            m_write(token);
        });
        row->addWidget(m_field, 0, Qt::AlignVCenter);
    } else {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(1);
        stack->setContentsMargins(0, 0, 0, 0);
        m_name = new QLabel(NameTokenKinds::label(kind), this);
        m_name->setFont(sizedFont(13.5, QFont::DemiBold));
        m_example = new QLabel(this);
        m_example->setTextFormat(Qt::PlainText);
        m_example->setFont(sizedFont(11, QFont::Normal, true));
        setTextColor(m_example, secondaryTextColor());
        stack->addWidget(m_name);
        stack->addWidget(m_example);
        row->addLayout(stack);
    }

    if (!NameTokenKinds::formats(kind).isEmpty()) {
        m_formatButton = new QToolButton(this);
        m_formatButton->setAutoRaise(true);
        m_formatButton->setToolTip(QStringLiteral("Formato"));
        m_formatButton->setPopupMode(QToolButton::InstantPopup);
        m_formatButton->setStyleSheet(
            QStringLiteral("QToolButton { border: none; padding: 0px; }"
                           " QToolButton::menu-indicator { image: none; width: 0px; }"));
        const int chevron = SymbolDrawing::pixels(kChevronPoints);
        m_formatButton->setIcon(
            Symbol::icon(QStringLiteral("chevron.down"), primaryTextColor(), chevron));
        m_formatButton->setIconSize(QSize(chevron, chevron));
        m_formatButton->setFixedSize(chevron, chevron);
        m_formatMenu = new QMenu(m_formatButton);
        m_formatButton->setMenu(m_formatMenu);
        // Rebuilt at each opening, so the check mark matches the block as it is then.
        connect(m_formatMenu, &QMenu::aboutToShow, this, [this] { rebuildFormatMenu(m_read()); });
        row->addWidget(m_formatButton, 0, Qt::AlignVCenter);
    }

    m_remove = new QToolButton(this);
    m_remove->setAutoRaise(true);
    m_remove->setToolTip(QStringLiteral("Quitar este bloque"));
    m_remove->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    const int remove = SymbolDrawing::pixels(kRemovePoints);
    m_remove->setIconSize(QSize(remove, remove));
    m_remove->setFixedSize(remove, remove);
    connect(m_remove, &QToolButton::clicked, this, &TokenChip::removeRequested);
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    updateRemoveIcon();

    // The actions live as long as the chip, and each context menu borrows them. refresh() enables
    // or disables the two moves; removal is not restricted here.
    m_moveLeft = new QAction(QStringLiteral("Mover a la izquierda"), this);
    m_moveRight = new QAction(QStringLiteral("Mover a la derecha"), this);
    m_removeAction = new QAction(QStringLiteral("Quitar"), this);
    connect(m_moveLeft, &QAction::triggered, this, [this] { Q_EMIT moveRequested(-1); });
    connect(m_moveRight, &QAction::triggered, this, [this] { Q_EMIT moveRequested(1); });
    connect(m_removeAction, &QAction::triggered, this, &TokenChip::removeRequested);
}

// Must run after each change to the block or its position, since the chip does not notice such
// changes by itself. The example is used only by kinds without a text field.
void TokenChip::refresh(const QString &example, bool canLeft, bool canRight, bool monochrome)
{
    const NameToken token = m_read();
    m_monochrome = monochrome;
    const QColor symbolColor = monochrome ? secondaryTextColor() : kindColor();
    // Rendered for the current screen scale and colour, so a change of either shows at the next
    // refresh.
    m_symbol->setPixmap(Symbol::pixmap(NameTokenKinds::icon(m_kind), symbolColor,
        SymbolDrawing::pixels(kKindSymbolPoints), devicePixelRatioF()));
    if (m_field) {
        // Only a change made elsewhere reaches the field: rewriting the same text would move
        // the cursor to the end at every keystroke.
        if (m_field->text() != token.text)
            m_field->setText(token.text);
        m_field->setFixedWidth(textFieldWidth(token.text));
    } else {
        m_example->setText(example.isEmpty() ? QStringLiteral("(vacío)") : example);
    }
    if (m_formatMenu)
        rebuildFormatMenu(token);
    m_moveLeft->setEnabled(canLeft);
    m_moveRight->setEnabled(canRight);
    update();
}

QLineEdit *TokenChip::textField() const
{
    return m_field;
}

QString TokenChip::exampleText() const
{
    return m_example ? m_example->text() : QString();
}

QColor TokenChip::kindColor() const
{
    return NameTokenKinds::color(m_kind);
}

// Hovering strengthens the fill, from 0.22 to 0.32 opacity in colour and from 0.08 to 0.12 in
// monochrome; the outline stays the same.
QColor TokenChip::fillColor() const
{
    if (m_monochrome)
        return QColor::fromRgbF(1, 1, 1, m_hover ? 0.12f : 0.08f);
    return withOpacity(kindColor(), m_hover ? 0.32 : 0.22);
}

QColor TokenChip::outlineColor() const
{
    return m_monochrome ? QColor::fromRgbF(1, 1, 1, 0.16f) : withOpacity(kindColor(), 0.6);
}

// Five characters give 62.5 points and are held to 70, ten give 105, and from 29 on (266.5) the
// width stays at 260 and the field scrolls.
int TokenChip::textFieldWidth(const QString &text)
{
    // The rule is in points, like the field's 14 pt text, so the field grows with its font.
    const double points = std::clamp(8.5 * characterCount(text) + 20, 70.0, 260.0);
    return SymbolDrawing::pixels(points);
}

QString TokenChip::dragText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

void TokenChip::rebuildFormatMenu(const NameToken &token)
{
    m_formatMenu->clear();
    const QList<NameTokenKinds::FormatChoice> choices = NameTokenKinds::formats(m_kind);
    for (const NameTokenKinds::FormatChoice &choice : choices) {
        QAction *action = m_formatMenu->addAction(choice.label);
        // A format that matches none of the choices leaves the menu without a check mark.
        if (choice.format == token.format)
            action->setIcon(Symbol::icon(QStringLiteral("checkmark"), primaryTextColor(), 14));
        // Copied because the action fires long after the loop's reference has ended.
        const QString format = choice.format;
        connect(action, &QAction::triggered, this, [this, format] {
            NameToken current = m_read();
            current.format = format;
            m_write(current);
        });
    }
}

void TokenChip::setHover(bool hover)
{
    // Without a change there is no need to render the icon and repaint again.
    if (m_hover == hover)
        return;
    m_hover = hover;
    updateRemoveIcon();
    update();
}

void TokenChip::updateRemoveIcon()
{
    m_remove->setIcon(Symbol::icon(QStringLiteral("xmark.circle.fill"),
        m_hover ? primaryTextColor() : secondaryTextColor(), SymbolDrawing::pixels(kRemovePoints)));
}

void TokenChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect());
    const qreal radius = capsule.height() / 2;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    painter.fillPath(path, fillColor());
    // The outline lies inside the edge.
    const QRectF inner = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
    // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the whole line
    // within the widget. At a height of 42 the inner capsule is 41 high with a radius of 20.5.
    painter.setPen(QPen(outlineColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
}

void TokenChip::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QWidget::enterEvent(event);
}

void TokenChip::leaveEvent(QEvent *event)
{
    setHover(false);
    QWidget::leaveEvent(event);
}

void TokenChip::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu is local, but the actions belong to the chip and survive it.
    QMenu menu(this);
    menu.addAction(m_moveLeft);
    menu.addAction(m_moveRight);
    menu.addSeparator();
    menu.addAction(m_removeAction);
    menu.exec(event->globalPos());
}

void TokenChip::mousePressEvent(QMouseEvent *event)
{
    // A press of another button clears the flag, so only a left press can begin a drag.
    m_pressed = event->button() == Qt::LeftButton;
    m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void TokenChip::mouseMoveEvent(QMouseEvent *event)
{
    // Small movements within a click do not drag. The distance is horizontal plus vertical: with a
    // threshold of 10, moving 6 across and 4 down is enough.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressAt).manhattanLength()
            < QApplication::startDragDistance()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Cleared before exec(), which blocks until the drag ends, so one press starts at most one
    // drag even if its release never reaches the chip.
    m_pressed = false;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setText(dragText(m_id));
    drag->setMimeData(data);
    drag->setPixmap(grab());
    // The picture is held at the point where the chip was pressed, so it does not jump under the
    // pointer.
    drag->setHotSpot(m_pressAt);
    // The result is not needed: the chip that receives the drop reports it through blockDropped.
    drag->exec(Qt::MoveAction);
}

void TokenChip::dragEnterEvent(QDragEnterEvent *event)
{
    // Any text is accepted while hovering; whether it is a block id is decided at the drop.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TokenChip::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TokenChip::dropEvent(QDropEvent *event)
{
    const QStringList texts { event->mimeData()->text() };
    // Text that is not a block id is refused here, so the signal's receivers get a list whose text
    // has passed this test.
    if (!event->mimeData()->hasText() || !NamePatternEdit::droppedId(texts)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // A chip dropped on itself is reported too, as the id is not compared with m_id.
    Q_EMIT blockDropped(texts);
}

bool TokenChip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::FocusIn)
        Q_EMIT textFocused();
    else if (watched == m_field && event->type() == QEvent::FocusOut)
        Q_EMIT textFocusLost();
    // The base class returns false, so the field still handles its own focus event after the
    // signal.
    return QWidget::eventFilter(watched, event);
}
