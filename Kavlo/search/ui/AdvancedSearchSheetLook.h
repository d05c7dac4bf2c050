#pragma once

#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/LabelLook.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

// What every section of the advanced search sheet shares: its headings (a symbol and an
// upper-case bold title in the accent colour) and its explanation lines (a symbol and a wrapped
// secondary text).
namespace AdvancedSearchLook {

inline QColor sheetFill()
{
    return QColor::fromRgbF(0.095f, 0.095f, 0.095f);
}
inline QColor sideFill()
{
    return QColor::fromRgbF(0.115f, 0.115f, 0.115f);
}
inline QColor dividerColor()
{
    return QColor::fromRgbF(1, 1, 1, 0.06f);
}

// A row of the symbol and `title` in upper case; the title label is named "headingTitle".
inline QWidget *heading(const QString &symbol, const QString &title, qreal points, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *icon = new QLabel(row);
    icon->setPixmap(Symbol::pixmap(
        symbol, accentColor(), SymbolDrawing::pixels(points), parent->devicePixelRatioF()));
    layout->addWidget(icon);
    QLabel *text = plainLabel(title.toUpper(), row, points, QFont::Bold);
    text->setObjectName(QStringLiteral("headingTitle"));
    setTextColor(text, accentColor());
    layout->addWidget(text);
    layout->addStretch(1);
    return row;
}

// A row of the symbol and a wrapped secondary text; returns the row and gives its text label.
inline QWidget *noteLine(const QString &symbol, const QString &text, qreal points, QWidget *parent,
    QLabel **label = nullptr)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *icon = new QLabel(row);
    icon->setPixmap(Symbol::pixmap(
        symbol, secondaryTextColor(), SymbolDrawing::pixels(points), parent->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel *words = plainLabel(text, row, points);
    words->setWordWrap(true);
    setTextColor(words, secondaryTextColor());
    layout->addWidget(words, 1);
    if (label)
        *label = words;
    return row;
}

} // namespace AdvancedSearchLook
