#pragma once

#include <QString>

class PeopleSheet;
class QWidget;

// The page of the faces that match nobody: the header ("Caras sin nombre", "Escribir todos en
// IPTC" when there are people, help) and the groups, largest first, each headed by its count
// and the menu "¿Quién es?" (or "¿De quién son las N marcadas?") or, on the one group being
// named, the name field with "Crear" and "Cancelar".
class UnnamedFacesPage final
{
public:
    UnnamedFacesPage() = delete;

    static QWidget *makeHeader(PeopleSheet &sheet);
    static QWidget *makeContent(PeopleSheet &sheet);

    // "1 cara", "7 caras".
    static QString countText(int faces);
    // A whole question, never one that ends in "…" and reads as a text cut short: "¿Quién es?",
    // "¿De quién es la marcada?" or "¿De quién son las 3 marcadas?".
    static QString menuTitle(int marked);
};
