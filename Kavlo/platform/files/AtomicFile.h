#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes a file whole or not at all: the bytes go to a hidden temporary file beside the target
// (".kavlo-<name>-XXXXXX.tmp"), are flushed to disk and renamed over the target. A file that
// already exists keeps its permission bits and its "user." extended attributes.
class AtomicFile final
{
public:
    struct Result
    {
        bool ok = false;
        int error = 0;     // errno of the step that failed
        QString message;   // what failed, without the path

        explicit operator bool() const { return ok; }
    };

    AtomicFile() = delete;

    static Result write(const QString &path, const QByteArray &data);

    // Renames without ever replacing: fails with EEXIST when the destination exists.
    static Result renameNoReplace(const QString &from, const QString &to);

    // Called after the temporary file is complete and before it is renamed into place. Returning
    // false abandons the write as a crash would at that moment: the temporary file stays behind
    // and the target is untouched. Only tests set this.
    static void setBeforeRenameHookForTesting(std::function<bool(const QString &tempPath)> hook);
};
