#pragma once

class QString;
class QVBoxLayout;
class QWidget;

// The rows and the scrolling page that the option panes are laid out with.

// Fills `pane` with a frameless scroll area that shows `page` at the pane's width.
void scrolledPage(QWidget *pane, QWidget *page);
// The same with a new page; its column of sections, 16 apart (the page is its parent widget).
QVBoxLayout *scrolledColumn(QWidget *pane);

// A label 150 wide at least at the leading edge, the control taking the rest of the row.
QWidget *labelledRow(const QString &label, QWidget *control, QWidget *parent);
// The label at the leading edge, the control at the trailing edge.
QWidget *spreadRow(const QString &label, QWidget *control, QWidget *parent);
// `widget` alone at the leading edge of its row.
QWidget *leadingRow(QWidget *widget, QWidget *parent);
