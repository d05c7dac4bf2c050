#pragma once

#include <QString>

#include <optional>

// The file number of a name: its last run of ASCII digits, of which at most the last nine count
// (DSC_0412 → 412, IMG_20240512_0533 → 533, DSC_0412-2 → 2, "0007" → 7). None when the name holds
// no ASCII digit; digits of other scripts end a run like any other character. Contact sheets
// print this number, and the client's reply names photos by it.
std::optional<int> lastNumber(const QString &name);
