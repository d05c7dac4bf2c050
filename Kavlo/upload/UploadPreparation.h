#pragma once

#include "export/ExportItem.h"
#include "export/ExportPreset.h"
#include "export/ExportSettings.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The bytes and the name that go to a server for one photo, made off the main thread with the
// export engine. Touches no shared state.
namespace UploadPreparation {

struct Prepared
{
    QByteArray bytes;
    QString name;
};

// One item in the first enabled size of the settings (full size when none is enabled), named
// by the settings' pattern or the original name, with the format's extension.
std::optional<Prepared> prepareUploadImage(const ExportItem &item, const ExportSettings &settings);

// The default settings with one "Original" size, quality 92, no sharpening and all metadata:
// what a server without a preset renders with.
ExportSettings fullSizeSettings();

// With a preset, its rendering; without, the JPEG file unchanged when there is one and it can
// be read, else the full-size rendering.
std::optional<Prepared> prepare(const ExportItem &item, const std::optional<ExportPreset> &preset,
    const std::optional<QString> &jpegFile);

} // namespace UploadPreparation
