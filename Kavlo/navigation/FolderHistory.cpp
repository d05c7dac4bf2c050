#include "navigation/FolderHistory.h"

#include "model/AppState.h"

FolderHistory &FolderHistory::shared()
{
    static FolderHistory history;
    return history;
}

void FolderHistory::push(const std::optional<QString> &, const QString &)
{
}

void FolderHistory::go(AppState &state, Direction direction)
{
    const QStringList &side = direction == Direction::back ? m_back : m_forward;
    if (side.isEmpty()) {
        state.showToast(direction == Direction::back
                            ? QStringLiteral("No hay carpetas anteriores")
                            : QStringLiteral("No hay carpetas más adelante"));
    }
}
