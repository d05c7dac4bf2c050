/*
 * Builds the small widgets of the export sheet and paints its preview area. The free functions
 * each set up one widget under the parent they are given, except the one that changes the enabled
 * state and opacity of an existing widget. The preview box hangs on a single piece of state, its
 * image: storing one switches the spinner and asks for a repaint, and painting tests the same
 * image for null, so the spinner and the picture take turns.
 */
#include "export/ui/ExportSheetWidgets.h"

#include "views/common/BusySpinner.h"
#include "views/common/LabelLook.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace ExportSheetWidgets {

QLabel *secondaryLabel(const QString &text, QWidget *parent, qreal points)
{
    QLabel *label = plainLabel(text, parent, points);
    setTextColor(label, secondaryTextColor(parent));
    return label;
}

QLabel *symbolLabel(const QString &symbol, const QColor &color, int px, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // `parent` must not be null, since its pixel ratio is read here. The pixmap is made once for
    // that ratio.
    label->setPixmap(Symbol::pixmap(symbol, color, px, parent->devicePixelRatioF()));
    return label;
}

QFrame *divider(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain line frame is drawn in the palette's WindowText colour, so a faint white there tints
    // this line alone.
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 30));
    line->setPalette(palette);
    return line;
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setAutoDefault(false);
    return made;
}

QWidget *labelledRow(
    const QString &label, const QList<QWidget *> &controls, QWidget *parent, bool stretch)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel *title = secondaryLabel(label, row, 13);
    // The fixed width lines the controls up from row to row; a long label wraps downwards instead
    // of pushing them aside.
    title->setFixedWidth(150);
    title->setWordWrap(true);
    layout->addWidget(title);
    for (QWidget *control : controls) {
        control->setParent(row);
        layout->addWidget(control);
    }
    if (stretch)
        layout->addStretch(1);
    return row;
}

void setApplicable(QWidget *widget, bool applicable)
{
    widget->setEnabled(applicable);
    // A widget holds one graphics effect, and setting another deletes the first. Repeated calls
    // therefore reuse the opacity effect; an effect of another kind is replaced.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(applicable ? 1.0 : 0.4);
}

SegmentedPicker *segmented(const QStringList &texts, QWidget *parent)
{
    auto *picker = new SegmentedPicker(SegmentedPicker::indexed(texts), parent);
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return picker;
}

QLabel *capsHeader(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, 11, QFont::Bold);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, SymbolDrawing::tracking(0.9));
    label->setFont(font);
    setTextColor(label, secondaryTextColor(parent));
    return label;
}

} // namespace ExportSheetWidgets

ExportPreviewBox::ExportPreviewBox(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("exportPreviewBox"));
    setMinimumSize(200, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *spinner = new BusySpinner(28, this);
    spinner->setColor(QColor(255, 255, 255, 180));
    m_spinner = spinner;
}

void ExportPreviewBox::setImage(const QImage &image)
{
    m_image = image;
    m_spinner->setVisible(m_image.isNull());
    update();
}

bool ExportPreviewBox::isSpinnerShown() const
{
    return m_image.isNull();
}

void ExportPreviewBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout holds the spinner, so it is centred by hand on each resize.
    const QSize hint = m_spinner->sizeHint();
    m_spinner->setGeometry(
        QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
}

void ExportPreviewBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(box, QColor(0, 0, 0, 89));
    if (m_image.isNull())
        return;
    const QRect area = rect().adjusted(10, 10, -10, -10);
    QSize fitted = m_image.size();
    // Small images are enlarged too. In a 200 x 160 box the area is 180 x 140; a 3000 x 2000 image
    // becomes 180 x 120 and is drawn at (10, 20).
    fitted.scale(area.size(), Qt::KeepAspectRatio);
    const QRect target(QPoint(area.x() + (area.width() - fitted.width()) / 2,
                           area.y() + (area.height() - fitted.height()) / 2),
        fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}
