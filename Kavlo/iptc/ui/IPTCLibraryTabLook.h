#pragma once

#include "views/common/ControlColors.h"
#include "views/common/Divider.h"
#include "views/common/LabelLook.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QToolButton>

// The elements the templates and codes tabs draw alike: dividers, plain-text labels in the
// secondary and tertiary greys, the borderless symbol buttons of their columns and the centred
// empty state's big symbol.
namespace IPTCLibraryTabLook {

// The windows' faint divider, across or upright.
inline QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    QFrame *line = faintDivider(parent);
    if (orientation == Qt::Vertical)
        line->setFrameShape(QFrame::VLine);
    return line;
}

// Outside text (names) included: never read as markup.
inline QLabel *label(const QString &text, double points, QWidget *parent)
{
    auto *made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    QFont font = made->font();
    font.setPointSizeF(points);
    made->setFont(font);
    return made;
}

// A hint or note in the caption font, shown as plain text.
inline QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(captionFont(made->font()));
    return made;
}

inline QToolButton *symbolButton(const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Symbol::icon(symbol, Qt::white, 16));
    button->setAutoRaise(true);
    button->setToolTip(help);
    return button;
}

// The 40-point light symbol over an empty state.
inline QLabel *bigSymbol(const QString &symbol, QWidget *parent)
{
    auto *made = new QLabel(parent);
    made->setObjectName(QStringLiteral("emptySymbol"));
    made->setPixmap(Symbol::pixmap(
        symbol, secondaryTextColor(), SymbolDrawing::pixels(40), made->devicePixelRatioF()));
    made->setAlignment(Qt::AlignCenter);
    return made;
}

} // namespace IPTCLibraryTabLook
