#pragma once

#include "views/common/ControlColors.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>

// Plain-text labels of the map sheet's side panel tabs.
namespace GeoForm {

// Text in a colour, at a pixel size (0: the surroundings' size).
inline QLabel *label(const QString &text, QWidget *parent, const QColor &color = QColor(), int px = 0)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (color.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, color);
        l->setPalette(p);
    }
    if (px > 0) {
        QFont f = l->font();
        f.setPixelSize(px);
        l->setFont(f);
    }
    return l;
}

inline void setColor(QLabel *l, const QColor &color)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
}

// A pop-up list that takes the room its row gives it rather than the width of its longest
// choice, which the list still shows whole when open.
inline void fitCombo(QComboBox *combo)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(6);
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 24);
}

} // namespace GeoForm
