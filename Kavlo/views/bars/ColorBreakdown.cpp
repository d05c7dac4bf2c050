#include "views/bars/ColorBreakdown.h"

#include "marks/ColorClass.h"
#include "model/Appearance.h"
#include "model/Photo.h"
#include "views/bars/BarLabel.h"
#include "views/common/ControlColors.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>

namespace {

QPixmap dot(const QColor &color, qreal ratio)
{
    QPixmap pixmap(QSize(8, 8) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    return pixmap;
}

} // namespace

ColorBreakdown::ColorBreakdown(QWidget *parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    // The row may be given less than it asks for (see resizeEvent).
    m_row->setSizeConstraint(QLayout::SetNoConstraint);
    connect(&Appearance::shared(), &Appearance::labelsChanged, this, &ColorBreakdown::rebuild);
}

QList<QPair<int, int>> ColorBreakdown::countColors(const PhotoList &photos)
{
    QHash<int, int> groups;
    for (const std::shared_ptr<Photo> &photo : photos)
        ++groups[ColorClasses::rawValue(photo->colorClass())];
    QList<QPair<int, int>> entries;
    for (int label = 1; label <= 8; ++label) {
        if (groups.contains(label))
            entries.append({ label, groups.value(label) });
    }
    return entries;
}

void ColorBreakdown::setPhotos(const PhotoList &photos)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_photos = photos;
    for (const std::shared_ptr<Photo> &photo : std::as_const(m_photos)) {
        m_connections << connect(
            photo.get(), &Photo::colorClassChanged, this, &ColorBreakdown::rebuild);
    }
    rebuild();
}

void ColorBreakdown::rebuild()
{
    m_entries = countColors(m_photos);
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto &[colour, count] : std::as_const(m_entries)) {
        auto *entry = new QWidget(this);
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        auto *mark = new QLabel(entry);
        mark->setPixmap(dot(Appearance::shared().labelColor(colour), devicePixelRatioF()));
        row->addWidget(mark);
        row->addWidget(barLabel(entry, 11, QFont::Normal, secondaryTextColor()));
        static_cast<QLabel *>(row->itemAt(1)->widget())->setText(QString::number(count));
        // Hidden, an entry keeps its room in the row, so the breakdown asks for the same width
        // whether it shows or not.
        QSizePolicy policy = entry->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        entry->setSizePolicy(policy);
        m_row->addWidget(entry);
    }
    showIfWhole();
}

QSize ColorBreakdown::minimumSizeHint() const
{
    return { 0, sizeHint().height() };
}

bool ColorBreakdown::isShownWhole() const
{
    return width() >= sizeHint().width();
}

void ColorBreakdown::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showIfWhole();
}

void ColorBreakdown::showIfWhole()
{
    // In a bar too narrow for all its items the breakdown gives way whole: a part of it would
    // read as if the other colours were not there, and a count is never cut.
    const bool whole = isShownWhole();
    for (int i = 0; i < m_row->count(); ++i) {
        if (QWidget *entry = m_row->itemAt(i)->widget())
            entry->setVisible(whole);
    }
}
