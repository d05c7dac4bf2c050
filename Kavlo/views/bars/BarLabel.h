#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

// Gives a label of the bottom bar its look: plain text (a file name is never read as markup) in
// the system font at a pixel size and weight, in one colour.
inline void styleBarLabel(QLabel *label, int px, QFont::Weight weight, const QColor &color)
{
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(px);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A new label of the bottom bar with that look.
inline QLabel *barLabel(QWidget *parent, int px, QFont::Weight weight, const QColor &color)
{
    auto *made = new QLabel(parent);
    styleBarLabel(made, px, weight, color);
    return made;
}
