#pragma once

#include <QString>

// What a job must do before it decodes a file: whether the file has to come from its disk, and
// bringing it into memory, so that the reading can be bounded by what the disk sustains while the
// decoding runs on the processors.
namespace ReadGate {

// Whether reading `path` would go to its disk: false when every page of it is in memory, and
// when it cannot be opened or is empty (there is nothing to read). Costs a mapping and mincore(),
// no read.
bool needsRead(const QString &path);
// Brings the whole file into the page cache with sequential reads; false when it cannot be read.
bool warm(const QString &path);

} // namespace ReadGate
