#pragma once

#include <QKeySequence>

// The widget that holds the keyboard focus, when it takes typed text (a line edit, a text
// editor, an editable box or a spin box): culling keys and photo commands leave such a widget
// alone, and the text-editing commands of the menus act on it.
namespace TextFocus {

// Whether the focused object of the active window accepts typed text. False without a
// graphical application or a focused window.
bool isActive();
// Hands the standard key of a text command (undo, cut, copy, paste, select all) to the focused
// text object, which does what the key means to it. Returns false, doing nothing, when no text
// object has the focus.
bool send(QKeySequence::StandardKey key);
// Takes the keyboard away from the focused text object: the window it belongs to holds the
// focus instead, so that keys reach the key handler again. Does nothing, returning false, when
// no text object has the focus.
bool release();

} // namespace TextFocus
