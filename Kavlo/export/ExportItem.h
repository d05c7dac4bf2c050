#pragma once

#include "marks/CropSpec.h"
#include "marks/IPTCTarget.h"
#include "naming/NamePattern.h"

#include <QString>

#include <optional>

// One photo to be exported, made by the caller before a run; never changed afterwards.
struct ExportItem
{
    QString source; // the file that is decoded
    bool isRaw = false;
    QString originalBase; // the main file's name without its extension
    QString folder; // the folder that holds the main file
    NameValues values;
    qint64 rotation = 0; // quarter turns
    std::optional<IPTCTarget> iptcTarget;
    std::optional<CropSpec> crop;
};
