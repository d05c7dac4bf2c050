#pragma once

#include "model/SheetKind.h"

#include <QList>
#include <QString>

// The sections of the help pages that the application names. Each is an anchor of the help's
// index ("exportar"); the help opens at "inicio" when no section is given.
namespace HelpSections {

// The start of the manual.
QString start();
// The section of a sheet; every kind has one.
QString forSheet(SheetKind kind);
// The section of a settings pane: "ajustes-" and the pane's id ("ajustes-archivos").
QString forSettingsPane(const QString &paneId);

// Every sheet kind in declaration order, with the kind's name as the model spells it ("export")
// and its section.
struct SheetSection
{
    SheetKind kind;
    QString name;
    QString section;
};
const QList<SheetSection> &sheets();

} // namespace HelpSections
