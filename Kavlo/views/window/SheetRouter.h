#pragma once

#include "model/SheetKind.h"

#include <QString>

#include <functional>

class CoreState;
class QDialog;
class QWidget;

// Makes the view of each sheet the main window can show. A sheet's view is made anew every time
// its kind is shown, inside the dialog that presents it; it closes through the dialog.
class SheetRouter final
{
public:
    SheetRouter() = delete;

    // What makes a kind's view inside its dialog. The sheets stand above the window's views: the
    // application sets one maker per kind at start-up. A kind without one shows an empty dialog.
    using Maker = std::function<QWidget *(CoreState &state, QDialog &dialog)>;
    static void setMaker(SheetKind kind, Maker maker);

    static QWidget *makeSheet(SheetKind kind, CoreState &state, QDialog &dialog);
    // The window-modal dialog that presents a sheet of that kind over `parent`, the sheet in it;
    // Return in it presses only the button the sheet gives it to (DialogButtons). Not yet shown.
    static QDialog *makeDialog(SheetKind kind, CoreState &state, QWidget *parent);
    // The sheet's title, shown by the dialog: a Linux desktop frames a window-modal dialog as a
    // window of its own, whose title bar names it; the sheet itself adds no title.
    static QString title(SheetKind kind);
};
