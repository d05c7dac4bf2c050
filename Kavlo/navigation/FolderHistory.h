#pragma once

#include <QString>

#include <optional>

// The back and forward history of the folders shown. The history feature records and steps
// through it; until then nothing is recorded.
class FolderHistory final
{
public:
    static FolderHistory &shared();
    // Records a step from `from` (none when no folder was open) to `to`.
    void push(const std::optional<QString> &from, const QString &to);
};
