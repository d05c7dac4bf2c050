#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class CoreState;
class Photo;
class QMenu;
enum class FileOpKind;

// The content of the submenus "Copiar a" and "Mover a": "Elegir carpeta…", "Nueva subcarpeta
// aquí…" and, under "Recientes", the remembered destinations that are folders, each labelled
// with its name and its parent folder's name. The destinations are checked off the main thread;
// an attached menu fills itself each time it opens and again while it is open when an answer
// changes the list.
class DestinationMenuContent final
{
public:
    DestinationMenuContent() = delete;

    // Adds the entries to `menu`. Without `photos` an entry acts on the photos selected when it
    // is chosen.
    static void fill(QMenu &menu, CoreState &state, FileOpKind kind,
        const std::optional<QList<std::shared_ptr<Photo>>> &photos);
    // Fills `menu` now, each time it is about to be shown and while it is shown when the
    // recent destinations' answers change.
    static void attach(QMenu &menu, CoreState &state, FileOpKind kind,
        const std::optional<QList<std::shared_ptr<Photo>>> &photos);

    // The label of a recent destination: "Fotos   —   Proyectos".
    static QString label(const QString &folder);
    // A folder's name as the file manager shows it ("/" for the root).
    static QString displayName(const QString &folder);
};
