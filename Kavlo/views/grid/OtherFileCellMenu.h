#pragma once

#include <QString>

#include <functional>

class AppState;
class QDialog;
class QMenu;
class QWidget;

// What an other file's cell offers besides its painting: the context menu with the file's
// actions and the alert that asks for its new name. Both grids use them. Main thread.
class OtherFileCellMenu final
{
public:
    OtherFileCellMenu() = delete;

    // "Abrir", "Mostrar en el gestor de archivos", "Copiar a…", "Mover a…", "Renombrar…" and
    // "Mover a la Papelera…", acting on the file of the cell whatever is selected.
    static QMenu *make(AppState &state, const QString &url, QWidget *parent);

    // The window-modal alert "Renombrar «name»" with a field holding the whole current name (the
    // keyboard in it) and the buttons "Renombrar" (the default) and "Cancelar". The answer gets
    // the typed text when "Renombrar" was chosen; it is not called otherwise.
    static QDialog *askNewName(
        const QString &url, std::function<void(const QString &typed)> answer, QWidget *window);
};
