#pragma once

#include "model/ThumbField.h"

#include <QList>
#include <QString>

// A one-click choice of the four caption lines of the thumbnails, shown as a card in the
// thumbnail settings: its name, a symbol, a short description and the fields of lines 1 to 4
// (`none` for a line left empty).
struct ThumbPreset
{
    QString name;
    QString icon;
    QString detail;
    QList<ThumbField> lines;

    // The seven built-in presets, in the order of the cards.
    static const QList<ThumbPreset> &all();

    friend bool operator==(const ThumbPreset &, const ThumbPreset &) = default;
};
