#pragma once

#include <QList>

#include <memory>

class CoreState;
class Photo;
class QMenu;

// The content of the submenu "Abrir con": the applications that open the first photo's main
// file, the default one first, each handing the main files of all the photos to that
// application; "No hay apps disponibles" when there is none.
class OpenWithMenuContent final
{
public:
    OpenWithMenuContent() = delete;

    // Adds the entries to `menu`. The applications are looked up once per kind of file (the
    // first time, the desktop's application entries are read).
    static void fill(QMenu &menu, CoreState &state, const QList<std::shared_ptr<Photo>> &photos);
};
