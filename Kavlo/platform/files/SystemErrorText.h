#pragma once

#include <QString>

// How a user text names the system error a file operation met: Spanish wording, lower-case and
// without a full stop, for the errors files and folders meet (no permission, a read-only or
// full disk, a missing or existing name, a file where a folder belongs, another disk, an
// input/output error, a name too long, an operation the file system does not offer); the
// system's own text for any other. Empty for 0 and below.
QString systemErrorText(int error);
