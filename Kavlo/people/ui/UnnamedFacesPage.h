#pragma once

#include <QString>

class PeopleSheet;
class QWidget;

// The page of the faces that match nobody: the header ("Caras sin nombre", "Escribir todos en
// IPTC" when there are people, help) and the groups, largest first, each headed by its count
// and the menu "Es…" (or "Las N marcadas son…") or, on the one group being named, the name field
// with "Crear" and "Cancelar".
class UnnamedFacesPage final
{
public:
    UnnamedFacesPage() = delete;

    static QWidget *makeHeader(PeopleSheet &sheet);
    static QWidget *makeContent(PeopleSheet &sheet);

    // "1 cara", "7 caras".
    static QString countText(int faces);
    // "Es…", or "Las 3 marcadas son…".
    static QString menuTitle(int marked);
};
