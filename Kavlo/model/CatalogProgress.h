#pragma once

#include <QString>

// The progress of a catalogue run: the volume's name, the step shown and the counters.
struct CatalogProgress
{
    QString name;
    QString phase;
    qint64 done = 0;
    qint64 total = 0;

    friend bool operator==(const CatalogProgress &, const CatalogProgress &) = default;
};
