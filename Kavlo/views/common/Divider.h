#pragma once

class QFrame;
class QWidget;

// The windows' divider between rows and sections: one plain line of white at 10 %.
QFrame *faintDivider(QWidget *parent);
