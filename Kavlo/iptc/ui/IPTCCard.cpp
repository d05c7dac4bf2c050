/*
 * Builds the IPTC form from titled cards, a fixed plan of the fields each card holds, and a
 * container that stacks the cards in two columns or one. The container keeps its cards in two
 * lists that outlive any layout; adding a card, or a resize that crosses the width limit, makes
 * arrange build a new layout from those lists. The limit comes from the cards' own least widths,
 * so it moves with their content.
 */
#include "iptc/ui/IPTCCard.h"

#include "views/common/Accent.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

IPTCCard::IPTCCard(const QString &title, const QString &icon, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
{
    // The Maximum policy keeps a card from growing taller than its size hint, so spare height goes
    // to the stretch under the cards and not into the panels.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    QFont font = this->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    // The symbol at the heading's 13 points.
    auto *symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("cardSymbol"));
    const int px = SymbolDrawing::pixels(font.pointSizeF());
    symbol->setPixmap(Symbol::pixmap(icon, accentColor(), px, devicePixelRatioF()));
    heading->addWidget(symbol);
    m_title = new QLabel(title, this);
    // Plain text keeps a title that holds markup characters from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(font);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, accentColor());
    m_title->setPalette(palette);
    heading->addWidget(m_title);
    heading->addStretch(1);
    column->addLayout(heading);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addLayout(m_content);
}

QString IPTCCard::title() const
{
    return m_title->text();
}

void IPTCCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rim stroked inside the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.04f));
    // A pen one unit wide straddles its path. With the box half a unit in, the stroke covers 0 to
    // 1; on the edge itself its outer half would be cut off.
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.07f), 1));
    painter.drawRoundedRect(box, 10, 10);
}

const QList<QList<IPTCCardPlan>> &iptcFormColumns()
{
    using K = IPTCKey;
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The outer position is the column, the inner one the order from top to bottom.
    static const QList<QList<IPTCCardPlan>> columns {
        {
            { "Descripción", "text.alignleft",
                { K::headline, K::title, K::caption, K::captionWriter } },
            { "Palabras clave y personas", "tag", { K::keywords, K::persons, K::event } },
            { "Lugar", "mappin.and.ellipse",
                { K::sublocation, K::city, K::state, K::country, K::countryCode } },
        },
        {
            { "Autor y derechos", "person.text.rectangle",
                { K::creator, K::creatorTitle, K::credit, K::source, K::copyright, K::usageTerms,
                    K::webStatement } },
            { "Contacto del autor", "envelope",
                { K::email, K::phone, K::url, K::address, K::contactCity, K::postalCode,
                    K::contactRegion, K::contactCountry } },
            { "Trabajo", "briefcase", { K::jobId, K::instructions } },
        },
    };
    return columns;
}

namespace {

constexpr int kFormMargin = 20;
constexpr int kColumnSpacing = 18;

} // namespace

IPTCFormColumns::IPTCFormColumns(QWidget *parent)
    : QWidget(parent)
{
    arrange(2);
}

void IPTCFormColumns::addCard(QWidget *card, int column)
{
    // A column out of range goes to the nearest one: -1 lands in 0 and 5 in 1.
    m_cards[std::clamp(column, 0, 1)].append(card);
    arrange(m_columns);
}

int IPTCFormColumns::widestCard() const
{
    int widest = 0;
    for (const QList<QWidget *> &cards : m_cards) {
        for (const QWidget *card : cards)
            widest = std::max(widest, card->minimumSizeHint().width());
    }
    return widest;
}

QSize IPTCFormColumns::minimumSizeHint() const
{
    const int height = layout() ? layout()->minimumSize().height() : 0;
    // The width asks for one column even while two are shown; asking for two would keep a scroll
    // area from narrowing the form to the point where it switches. A widest card of 300 gives 340.
    return { widestCard() + 2 * kFormMargin, height };
}

void IPTCFormColumns::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With a widest card of 300, two columns need 600 plus 40 of margins and 18 between them: at
    // 658 wide there are two, at 657 one.
    const int room = width() - 2 * kFormMargin - kColumnSpacing;
    const int columns = room >= 2 * widestCard() ? 2 : 1;
    // The layout is rebuilt only when the count changes, not on each step of a resize.
    if (columns != m_columns)
        arrange(columns);
}

void IPTCFormColumns::arrange(int columns)
{
    m_columns = columns;
    // The old layout goes; the cards stay children of this widget.
    delete layout();
    // A widget holds one layout at a time, so the old one must be gone before this one is
    // installed.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kFormMargin, kFormMargin, kFormMargin, kFormMargin);
    row->setSpacing(kColumnSpacing);
    QVBoxLayout *stack = nullptr;
    for (int column = 0; column < 2; ++column) {
        // With one column, the stack of the first pass is used again, so the second column's cards
        // follow the first's.
        if (!stack || columns == 2) {
            stack = new QVBoxLayout;
            stack->setSpacing(14);
            row->addLayout(stack, 1);
        }
        for (QWidget *card : std::as_const(m_cards[column]))
            stack->addWidget(card);
        // The stretch has to come after the last card of a stack; in one column, adding it on the
        // first pass would open a gap between the two groups.
        if (columns == 2 || column == 1)
            stack->addStretch(1);
    }
    updateGeometry();
}

IPTCFormFrame makeIPTCFormFrame(QWidget *parent)
{
    IPTCFormFrame frame;
    frame.scroll = new QScrollArea(parent);
    // The content must follow the viewport's width, since its resizes are what choose the number
    // of columns.
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport's width independent of the form's height; one
    // that came and went could change the column count, and with it the height again.
    frame.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The container is only parented here; setWidget is not called, so installing it in the scroll
    // area is left to the caller.
    frame.content = new IPTCFormColumns(frame.scroll);
    return frame;
}
