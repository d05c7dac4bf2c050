#include "views/common/SpacedLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

SpacedLabel::SpacedLabel(double extra, QWidget *parent)
    : QLabel(parent)
    , m_extra(extra)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

SpacedLabel::~SpacedLabel() = default;

int SpacedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return int(std::ceil(lay(width - margins.left() - margins.right()).second)) + margins.top()
        + margins.bottom();
}

QSize SpacedLabel::sizeHint() const
{
    return QSize(width(), heightForWidth(width()));
}

QSize SpacedLabel::minimumSizeHint() const
{
    return sizeHint();
}

void SpacedLabel::paintEvent(QPaintEvent *)
{
    const QRect box = contentsRect();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    lay(box.width()).first->draw(&painter, box.topLeft());
}

std::pair<std::unique_ptr<QTextLayout>, double> SpacedLabel::lay(int width) const
{
    auto layout = std::make_unique<QTextLayout>(text(), font());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    const double leading = QFontMetricsF(font()).leading();
    double y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        if (line.lineNumber() > 0)
            y += leading + m_extra;
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return { std::move(layout), y };
}
