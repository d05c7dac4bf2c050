/*
 * Supplies the Spanish wording and the arrangement of the facets: one function turns a facet into
 * its title, the other returns the fixed table of headings with the facets under each. The two are
 * linked only by the enumerators they both name, so a new facet has to be entered in both places
 * by hand. The texts are literals written in the code, and nothing here depends on a photo or on
 * an order of calls.
 */
#include "model/FacetGroup.h"

QString Facets::title(Facet facet)
{
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a facet that has no title yet.
    switch (facet) {
    case Facet::type:
        return QStringLiteral("Tipo de archivo");
    case Facet::orientation:
        return QStringLiteral("Orientación");
    case Facet::created:
        return QStringLiteral("Fecha de creación");
    // This day and the hour below are computed from the capture date in the metadata, while the
    // created and modified titles belong to the dates of the file itself.
    case Facet::day:
        return QStringLiteral("Fecha original");
    case Facet::hour:
        return QStringLiteral("Hora original");
    case Facet::modified:
        return QStringLiteral("Fecha de modificación");
    case Facet::ratio:
        return QStringLiteral("Proporción");
    case Facet::camera:
        return QStringLiteral("Cámara");
    case Facet::serial:
        return QStringLiteral("Número de serie");
    case Facet::lens:
        return QStringLiteral("Objetivo");
    case Facet::focal:
        return QStringLiteral("Distancia focal");
    case Facet::focal35:
        return QStringLiteral("Focal equivalente 35 mm");
    case Facet::distance:
        return QStringLiteral("Distancia de enfoque");
    case Facet::aperture:
        return QStringLiteral("Diafragma");
    case Facet::shutter:
        return QStringLiteral("Velocidad");
    case Facet::iso:
        return QStringLiteral("ISO");
    case Facet::bias:
        return QStringLiteral("Compensación de exposición");
    case Facet::program:
        return QStringLiteral("Modo de exposición");
    case Facet::metering:
        return QStringLiteral("Medición");
    case Facet::flash:
        return QStringLiteral("Flash");
    case Facet::whiteBalance:
        return QStringLiteral("Balance de blancos");
    case Facet::megapixels:
        return QStringLiteral("Resolución");
    case Facet::colorProfile:
        return QStringLiteral("Perfil de color");
    case Facet::software:
        return QStringLiteral("Software");
    case Facet::keywords:
        return QStringLiteral("Palabras clave");
    case Facet::persons:
        return QStringLiteral("Personas (IPTC)");
    case Facet::event:
        return QStringLiteral("Evento");
    case Facet::city:
        return QStringLiteral("Ciudad");
    case Facet::country:
        return QStringLiteral("País");
    case Facet::gps:
        return QStringLiteral("Ubicación GPS");
    case Facet::artist:
        return QStringLiteral("Autor");
    case Facet::copyright:
        return QStringLiteral("Copyright");
    }
    // Reached only by a value that matches no case, such as a number cast to Facet; the title is
    // then a null string.
    return {};
}

const QList<FacetGroup> &FacetGroup::all()
{
    // Each row fills the fields of FacetGroup in their declared order: heading, symbol, facets.
    // The heading doubles as the identity, so two rows must not share one. A facet left out here
    // still compiles and still has a title, but belongs to no group.
    static const QList<FacetGroup> groups = {
        { QStringLiteral("Archivo y fechas"), QStringLiteral("doc"),
            { Facet::type, Facet::orientation, Facet::created, Facet::day, Facet::hour,
                Facet::modified, Facet::ratio } },
        { QStringLiteral("Cámara y objetivo"), QStringLiteral("camera"),
            { Facet::camera, Facet::serial, Facet::lens, Facet::focal, Facet::focal35,
                Facet::distance } },
        { QStringLiteral("Exposición"), QStringLiteral("camera.aperture"),
            { Facet::aperture, Facet::shutter, Facet::iso, Facet::bias, Facet::program,
                Facet::metering, Facet::flash, Facet::whiteBalance } },
        { QStringLiteral("Imagen"), QStringLiteral("photo"),
            { Facet::megapixels, Facet::colorProfile, Facet::software } },
        { QStringLiteral("Descripción y lugar"), QStringLiteral("text.alignleft"),
            { Facet::keywords, Facet::persons, Facet::event, Facet::city, Facet::country,
                Facet::gps } },
        { QStringLiteral("Autoría"), QStringLiteral("person.text.rectangle"),
            { Facet::artist, Facet::copyright } },
    };
    // The reference stays valid until the program ends, as the list is a local static.
    return groups;
}
