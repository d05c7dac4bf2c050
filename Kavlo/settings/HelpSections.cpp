#include "settings/HelpSections.h"

namespace HelpSections {

QString start()
{
    return QStringLiteral("inicio");
}

const QList<SheetSection> &sheets()
{
    static const QList<SheetSection> table = {
        { SheetKind::rename, QStringLiteral("rename"), QStringLiteral("renombrar") },
        { SheetKind::ingest, QStringLiteral("ingest"), QStringLiteral("importar") },
        { SheetKind::cameraSync, QStringLiteral("cameraSync"), QStringLiteral("sincronizar-hora") },
        { SheetKind::export_, QStringLiteral("export"), QStringLiteral("exportar") },
        { SheetKind::clientSelection, QStringLiteral("clientSelection"),
            QStringLiteral("seleccion-cliente") },
        { SheetKind::iptc, QStringLiteral("iptc"), QStringLiteral("iptc") },
        { SheetKind::upload, QStringLiteral("upload"), QStringLiteral("envio-ftp") },
        { SheetKind::advancedSearch, QStringLiteral("advancedSearch"),
            QStringLiteral("busqueda-avanzada") },
        { SheetKind::preselect, QStringLiteral("preselect"), QStringLiteral("preseleccion") },
        { SheetKind::people, QStringLiteral("people"), QStringLiteral("personas") },
        { SheetKind::catalog, QStringLiteral("catalog"), QStringLiteral("catalogo") },
        { SheetKind::crop, QStringLiteral("crop"), QStringLiteral("recortar") },
        { SheetKind::contactSheet, QStringLiteral("contactSheet"),
            QStringLiteral("hoja-contactos") },
        { SheetKind::map, QStringLiteral("map"), QStringLiteral("mapa-gps") },
        { SheetKind::camera, QStringLiteral("camera"), QStringLiteral("camara") },
        { SheetKind::taste, QStringLiteral("taste"), QStringLiteral("mi-gusto") },
    };
    return table;
}

QString forSheet(SheetKind kind)
{
    for (const SheetSection &entry : sheets()) {
        if (entry.kind == kind)
            return entry.section;
    }
    Q_ASSERT(false);
    return start();
}

QString forSettingsPane(const QString &paneId)
{
    return QStringLiteral("ajustes-") + paneId;
}

} // namespace HelpSections
