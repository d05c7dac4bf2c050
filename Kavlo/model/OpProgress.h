#pragma once

#include <QString>

// Title and counters of the one long operation that runs. It has no equality: every write of
// CoreState::progress notifies.
struct OpProgress
{
    QString title;
    qint64 done = 0;
    qint64 total = 0;
};
