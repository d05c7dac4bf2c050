#include "navigation/FolderHistory.h"

FolderHistory &FolderHistory::shared()
{
    static FolderHistory history;
    return history;
}

void FolderHistory::push(const std::optional<QString> &, const QString &)
{
}
