/*
 * Supplies the fixed list of ready-made caption layouts, each pairing Spanish card texts with the
 * fields for the thumbnail's lines.
 */
#include "model/ThumbPreset.h"

// Builds the list on the first call and hands out the same one afterwards, so references to its
// entries stay valid while the program runs.
const QList<ThumbPreset> &ThumbPreset::all()
{
    using F = ThumbField;
    static const QList<ThumbPreset> presets = {
        { QStringLiteral("Deportes"), QStringLiteral("figure.basketball"),
            QStringLiteral("Exposición completa y hora al segundo"),
            { F::expoFull, F::time, F::none, F::none } },
        { QStringLiteral("Bodas y eventos"), QStringLiteral("sparkles"),
            QStringLiteral("Exposición, fecha y hora, objetivo"),
            { F::expoTriad, F::dateTime, F::lens, F::none } },
        { QStringLiteral("Prensa y agencia"), QStringLiteral("newspaper"),
            QStringLiteral("Título, lugar, fecha y autor"),
            { F::titleOrCaption, F::location, F::dateTime, F::artist } },
        { QStringLiteral("Selección"), QStringLiteral("scope"),
            QStringLiteral("Nitidez, ráfaga y exposición"),
            { F::sharpness, F::burst, F::expoTriad, F::none } },
        { QStringLiteral("Entrega"), QStringLiteral("shippingbox"),
            QStringLiteral("Dimensiones, peso, tipo y perfil"),
            { F::dimsSize, F::type, F::colorProfile, F::none } },
        { QStringLiteral("Equipo"), QStringLiteral("camera"),
            QStringLiteral("Cámara, objetivo y nº de serie"),
            { F::camera, F::lens, F::serial, F::none } },
        { QStringLiteral("Limpio"), QStringLiteral("square.dashed"),
            QStringLiteral("Solo la imagen"), { F::none, F::none, F::none, F::none } },
    };
    return presets;
}
