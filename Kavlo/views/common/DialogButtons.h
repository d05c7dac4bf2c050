#pragma once

class QDialog;
class QPushButton;

// Which button of a dialog the Return key presses. Left to itself Qt presses a dialog's default
// button on Return wherever the focus is (a field that has no use for Return passes it on to the
// dialog), and when no button is the default it makes the first push button of the dialog its
// default as the dialog is shown. Kavlo's dialogs keep to one rule instead: Return and keypad
// Enter press only the button its window gives them to; any other push button answers them only
// while it has the focus itself.
namespace DialogButtons {

// The window's default action: Return and keypad Enter press it from anywhere in the dialog,
// while it is shown and enabled. Drawn as the dialog's default, filled with the accent.
void takesReturn(QPushButton &button);
// The window's prominent action, drawn as a default button filled with the accent, which Return
// never presses: what key starts it, if any, is a shortcut of its own (Ctrl+Return to save, for
// instance).
void prominent(QPushButton &button);
// A window's main action filled with the accent, its text white, while it can be used; disabled
// it keeps the grey of any disabled button, so that it does not look pressable.
void fillWithAccent(QPushButton &button);
// Makes the dialog keep to the rule above (once per dialog). Sheets get it from the dialog that
// presents them (SheetRouter::makeDialog).
void keepReturnRule(QDialog &dialog);
// The button that Return reaching the dialog presses now; none when it presses nothing.
QPushButton *returnButton(const QDialog &dialog);

} // namespace DialogButtons
