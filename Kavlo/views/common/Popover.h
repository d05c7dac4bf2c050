#pragma once

class QFrame;
class QString;
class QWidget;

// A panel opened from a button in a frame of its own that a click outside dismisses. The click
// that dismisses it by landing on the button does not open it again.
QFrame *makePopover(const QString &objectName, QWidget *content);

// Shows the popover below the anchor and centred on it, kept on the anchor's screen; above the
// anchor when there is no room below.
void showPopoverBelow(QFrame *popover, const QWidget *anchor);
