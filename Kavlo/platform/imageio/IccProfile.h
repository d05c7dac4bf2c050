#pragma once

#include <QByteArray>
#include <QString>

// Colour profiles in the ICC format, read through lcms2.
class IccProfile final
{
public:
    IccProfile() = delete;

    // The profile's description ("sRGB IEC61966-2.1", "Display P3"...), empty when the bytes are
    // no profile or carry no description.
    static QString description(const QByteArray &profile);
};
