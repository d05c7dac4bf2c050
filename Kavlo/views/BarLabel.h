#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

// A label of the bottom bar: plain text (a file name is never read as markup) in the system
// font at a pixel size and weight, in one colour.
inline QLabel *barLabel(QWidget *parent, int px, QFont::Weight weight, const QColor &color)
{
    auto *made = new QLabel(parent);
    made->setTextFormat(Qt::PlainText);
    QFont font = made->font();
    font.setPixelSize(px);
    font.setWeight(weight);
    made->setFont(font);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    return made;
}
