#pragma once

#include <QStringList>

class QLineEdit;
class QWidget;

// Lays out every layout inside `widget` at once, as the event loop would before the next paint,
// so that a test reads the geometry a person would see.
void layOutNow(QWidget &widget);

// Walks a shown window and names every text a person would see cut: a label, button, combo box
// or empty field's placeholder whose text is wider than the room its widget gives it (a text
// shortened on purpose ends with "…" and fits), a word-wrapped label or combo box taller than its
// widget, a control clipped by the widgets around it, and two controls laid out side by side that
// overlap.
// Inside a scrolled area only the sides of the area clip, and only when it never scrolls
// sideways: scrolling shows the rest.
// Each finding is one line naming the widget's class, object name and text.
QStringList textFitProblems(const QWidget &window);

// The width a field gives its text: its contents less its text margins, the sides its actions
// take, and the two pixels QLineEdit keeps each side.
int lineEditRoom(const QLineEdit &edit);
