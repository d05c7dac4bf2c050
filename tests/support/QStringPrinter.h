#pragma once

#include <QString>

#include <ostream>

// Readable QStrings in failure messages, shared so that two test headers meeting in one unity
// batch do not define it twice.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
