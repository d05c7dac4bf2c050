/*
 * Fills a pane with a scroll area, and builds rows that pair a label with a control or hold a lone
 * widget. scrolledColumn makes its own page, hands it to scrolledPage and returns the column for
 * the caller to fill. A row comes back as a new widget that is the parent of its control; the
 * caller still has to place it in a layout.
 */
#include "views/common/FormRows.h"

#include "views/common/LabelLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

void scrolledPage(QWidget *pane, QWidget *page)
{
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(pane);
    // Without this the page would keep its own size instead of following the pane's width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    layout->addWidget(scroll);
}

QVBoxLayout *scrolledColumn(QWidget *pane)
{
    // Made without a parent, because the scroll area takes ownership of it in scrolledPage.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setSpacing(16);
    scrolledPage(pane, page);
    return column;
}

QWidget *labelledRow(const QString &label, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *name = plainLabel(label, row);
    name->setMinimumWidth(150);
    layout->addWidget(name);
    layout->addWidget(control, 1);
    return row;
}

QWidget *spreadRow(const QString &label, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(plainLabel(label, row));
    layout->addStretch(1);
    control->setParent(row);
    layout->addWidget(control);
    return row;
}

QWidget *leadingRow(QWidget *widget, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setParent(row);
    layout->addWidget(widget, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}
