/*
 * Keeps two stacks of visited folders, the nearest at the end of each, and walks them. push()
 * records an ordinary visit; go() takes a folder from one stack, puts the open one on the other
 * and has AppState open the target. Both work on copies and hand them to the setters, which signal
 * only real changes.
 */
#include "navigation/FolderHistory.h"

#include "model/AppState.h"
#include "navigation/FolderPath.h"

#include <QFileInfo>

namespace {

// Whether a folder stands at the path now (a file there does not count).
bool isFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

} // namespace

FolderHistory &FolderHistory::shared()
{
    static FolderHistory history;
    return history;
}

FolderHistory::FolderHistory(QObject *parent)
    : QObject(parent)
{ }

void FolderHistory::push(const std::optional<QString> &from, const QString &to)
{
    if (m_moving || !from)
        return;
    if (FolderPath::standardized(*from) == FolderPath::standardized(to))
        return;
    QStringList back = m_back;
    back.append(*from);
    // With 101 entries the first one is removed, leaving the latest 100.
    if (back.size() > kCapacity)
        back.remove(0, back.size() - kCapacity);
    setBack(back);
    setForward({});
}

void FolderHistory::go(AppState &state, Direction direction)
{
    if (!state.canAct())
        return;
    const bool forward = direction == Direction::forward;
    QStringList source = forward ? m_forward : m_back;
    std::optional<QString> target;
    // With back [A, B] and C open, going back when B is gone drops B and opens A, leaving back
    // empty and C at the end of forward.
    while (!target) {
        if (source.isEmpty()) {
            // What was dropped on the way stays dropped.
            forward ? setForward(source) : setBack(source);
            state.showToast(forward ? QStringLiteral("No hay carpetas más adelante")
                                    : QStringLiteral("No hay carpetas anteriores"));
            return;
        }
        const QString entry = source.takeLast();
        if (isFolder(entry))
            target = entry;
    }
    forward ? setForward(source) : setBack(source);
    if (const std::optional<QString> &open = state.folder()) {
        QStringList destination = forward ? m_back : m_forward;
        destination.append(*open);
        forward ? setBack(destination) : setForward(destination);
    }
    // goToFolder records its visits through push(); without this flag the step would be recorded
    // as a new visit and empty the forward list.
    m_moving = true;
    state.goToFolder(*target, false, false);
    m_moving = false;
}

void FolderHistory::clear()
{
    m_moving = false;
    setBack({});
    setForward({});
}

void FolderHistory::setBack(const QStringList &back)
{
    if (back == m_back)
        return;
    m_back = back;
    Q_EMIT backChanged();
}

void FolderHistory::setForward(const QStringList &forward)
{
    if (forward == m_forward)
        return;
    m_forward = forward;
    Q_EMIT forwardChanged();
}
