#include "iptc/ui/IPTCCard.h"

#include "views/Accent.h"
#include "views/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

IPTCCard::IPTCCard(const QString &title, const QString &icon, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    QFont font = this->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    auto *symbol = new QLabel(this);
    const int px = QFontMetrics(font).height();
    symbol->setPixmap(Symbol::pixmap(icon, accentColor(), px, devicePixelRatioF()));
    heading->addWidget(symbol);
    m_title = new QLabel(title, this);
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
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.07f), 1));
    painter.drawRoundedRect(box, 10, 10);
}

const QList<QList<IPTCCardPlan>> &iptcFormColumns()
{
    using K = IPTCKey;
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

IPTCFormFrame makeIPTCFormFrame(QWidget *parent)
{
    IPTCFormFrame frame;
    frame.scroll = new QScrollArea(parent);
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    frame.content = new QWidget(frame.scroll);
    frame.row = new QHBoxLayout(frame.content);
    frame.row->setContentsMargins(20, 20, 20, 20);
    frame.row->setSpacing(18);
    return frame;
}
