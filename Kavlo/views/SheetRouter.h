#pragma once

#include "fileops/SheetKind.h"

#include <QString>

class AppState;
class QDialog;
class QWidget;

// Makes the view of each sheet the main window can show. A sheet's view is made anew every time
// its kind is shown, inside the dialog that presents it; it closes through the dialog.
class SheetRouter final
{
public:
    SheetRouter() = delete;

    static QWidget *makeSheet(SheetKind kind, AppState &state, QDialog &dialog);
    // The sheet's title, shown by the dialog.
    static QString title(SheetKind kind);
};
