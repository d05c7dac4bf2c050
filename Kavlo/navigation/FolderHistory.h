#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class AppState;

// The back and forward history of the folders shown. The history feature records and steps
// through it; until then nothing is recorded.
class FolderHistory final
{
public:
    enum class Direction { back, forward };

    static FolderHistory &shared();
    // Records a step from `from` (none when no folder was open) to `to`.
    void push(const std::optional<QString> &from, const QString &to);
    // The folders left behind, nearest last, and those stepped back from.
    const QStringList &back() const { return m_back; }
    const QStringList &forward() const { return m_forward; }
    // Opens the nearest folder of that side, or says there is none.
    void go(AppState &state, Direction direction);

private:
    QStringList m_back;
    QStringList m_forward;
};
