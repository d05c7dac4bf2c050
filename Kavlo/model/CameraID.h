#pragma once

#include "model/PhotoMeta.h"

#include <QString>

#include <optional>

// The camera key of a photo's metadata, which keys the cameras' clock offsets: make, model and
// serial number, each trimmed of blanks (spaces, tabs and other space separators, not line
// breaks), blank ones dropped, joined with "|". "Canon", "Canon EOS R5 " and "S" give
// "Canon|Canon EOS R5|S". Nothing without a record or when every part is missing or blank.
std::optional<QString> cameraID(const std::optional<PhotoMeta> &meta);
