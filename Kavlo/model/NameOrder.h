#pragma once

#include <QCollator>

// The order in which names are listed, as a file manager lists them: letter case does not
// count and runs of digits compare by their numeric value (IMG_9 before IMG_10). It follows the
// user's locale; under the C locale, which has no collation rules, Spanish rules apply.
//
// A QCollator is not thread-safe: each thread (each scan) makes its own.
QCollator nameCollator();
