/*
 * Gives the photo menu empty lists of servers and templates, and fills the "Enviar a" menu with
 * fixed entries, whatever the state and photos.
 */
#include "views/PhotoMenuSources.h"

#include <QAction>
#include <QMenu>

QList<PhotoMenuSources::Choice> PhotoMenuSources::uploadServers()
{
    return {};
}

QList<PhotoMenuSources::Choice> PhotoMenuSources::iptcTemplates()
{
    return {};
}

void PhotoMenuSources::fillSendTo(QMenu &menu, AppState &, const QList<std::shared_ptr<Photo>> &)
{
    menu.addAction(QStringLiteral("No hay editores en Aplicaciones"))->setEnabled(false);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Volver a buscar editores"));
}
