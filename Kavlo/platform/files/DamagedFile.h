#pragma once

#include <QDateTime>
#include <QString>

// Keeps a file that could not be decoded before anything replaces it: a copy with the same
// bytes beside it, "<name>-ilegible-<yyyyMMdd-HHmmss>.<extension>" (".kavlo.json" gives
// ".kavlo-ilegible-20261006-142501.json"), with "-2", "-3"… before the extension when that
// name is taken. The original stays where it was.
class DamagedFile final
{
public:
    struct Result
    {
        bool ok = false;
        // The copy's path.
        QString path;
        // What failed, in the system's words.
        QString error;

        explicit operator bool() const { return ok; }
    };

    DamagedFile() = delete;

    // The name of the copy of `path` made at `when` (local time).
    static QString asideName(const QString &path, const QDateTime &when, int attempt = 1);
    // Copies a regular file (never through a link) to its aside name, now.
    static Result keepAside(const QString &path);
    // Whether a file name is that of a copy kept aside, so that a folder listing can pass over it.
    static bool isAsideName(const QString &fileName);
};
