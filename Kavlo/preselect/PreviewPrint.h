#pragma once

#include "platform/vision/FeaturePrint.h"

#include <QString>

#include <optional>

// The image print of a photo's preview file, made from at most 512 pixels: a RAW file's embedded
// preview of at least 300 pixels (the smallest that reaches 512), else the file's thumbnail,
// which may be its own stored one. Preselection and taste learning print a photo the same way,
// so that a photo gets the same print in both. Safe from any thread.
std::optional<FeaturePrint> previewPrint(const QString &path, bool raw);
