#include "iptc/ui/IPTCRowLabel.h"

#include "views/common/Accent.h"
#include "views/common/ControlColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

// The touched mark: a filled accent circle of 6 by 6.
class TouchedMark final : public QWidget
{
    Q_OBJECT

public:
    explicit TouchedMark(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(6, 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentColor());
        painter.drawEllipse(QRectF(rect()));
    }
};

// The column's width: 140, or more when the desktop's font makes the longest label wider, so
// that every label shows whole and all rows line up.
int columnWidth(const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const IPTCKey key : IPTCKeys::allCases())
        widest = std::max(widest, metrics.horizontalAdvance(IPTCKeys::label(key)));
    // The mark and its spacing.
    return std::max(IPTCRowLabel::width, widest + 4 + 6 + 2);
}

} // namespace

IPTCRowLabel::IPTCRowLabel(IPTCKey key, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    m_label = new QLabel(IPTCKeys::label(key), this);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setPointSizeF(12);
    m_label->setFont(font);
    setFixedWidth(columnWidth(font));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    m_label->setPalette(palette);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    m_mark = new TouchedMark(this);
    m_mark->hide();
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
}

bool IPTCRowLabel::isMarked() const
{
    return !m_mark->isHidden();
}

void IPTCRowLabel::setMarked(bool marked)
{
    m_mark->setHidden(!marked);
}

#include "IPTCRowLabel.moc"
