#pragma once

#include "export/ExportSettings.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class Preferences;

// A named, complete export setup: one of the six built-in presets or one of the user's, kept
// under "export.presets" (the UTF-8 bytes of a JSON array, as a data value).
struct ExportPreset
{
    QUuid id = QUuid::createUuid();
    QString name;
    ExportSettings settings;
    bool builtIn = false;

    // {"id","name","settings","builtIn"}; reading needs all four and settings that decode.
    QJsonObject toJson() const;
    static std::optional<ExportPreset> fromJson(const QJsonValue &value);

    // The six built-in presets, made once per process: their ids hold until it ends.
    static const QList<ExportPreset> &builtIns();

    // The user's presets in stored order, each with the maker texts cleared. Each element is
    // read on its own: one that does not decode is left out (and kept for saveAll), the others
    // load. Nothing stored, or no JSON array: an empty list.
    static QList<ExportPreset> loadAll(Preferences &preferences);
    // Stores the user's presets, followed by the stored elements that do not decode, unchanged:
    // a preset this version cannot read is never lost by saving the others.
    static void saveAll(const QList<ExportPreset> &presets, Preferences &preferences);

    bool operator==(const ExportPreset &) const = default;
};

namespace ExportLastSettings {

// The settings of "export.last" with the maker texts cleared; the defaults when nothing is
// stored or it does not decode.
ExportSettings load(Preferences &preferences);
// Stores the settings as "export.last" (in memory at once, on disk shortly after).
void save(const ExportSettings &settings, Preferences &preferences);

// The settings with a copyright that ends in "Morvek" and a watermark text of "© Morvek"
// cleared (each compared after trimming spaces and tabs); everything else as it is.
ExportSettings clearingMakerTexts(ExportSettings settings);

} // namespace ExportLastSettings
