#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class CoreState;
class QDropEvent;
class QTimer;

// The drop side of one view that shows folders (the sidebar's rows, the folder tiles): which
// folder a drag of the application's own photos or other files is offered to and highlighted,
// the hold that runs the view's action once a drag has rested 0.9 s over one folder, and the
// drop itself. A drag from outside the application is never highlighted; dropped on a folder it
// opens its own location. Main thread.
class FolderDropTarget final : public QObject
{
    Q_OBJECT

public:
    explicit FolderDropTarget(CoreState &state, QObject *parent = nullptr);

    // Whether a drag now under way may be dropped on `folder` and is highlighted there: a drag of
    // photos from the grid or of another file, except onto the open folder while it is browsed
    // by itself.
    static bool offers(const CoreState &state, const QString &folder);

    // The drag is now over `folder` (nothing: over no folder). Moving within the same folder
    // changes nothing; any other change evaluates the highlight again and restarts the hold,
    // which then runs `onHold` once while the highlight stays.
    void dragOver(const std::optional<QString> &folder, std::function<void()> onHold = {});
    // The drag left the view.
    void dragLeft() { dragOver(std::nullopt); }
    // The folder highlighted now.
    const std::optional<QString> &targeted() const { return m_targeted; }

    // The dropped files go to `folder` (DragOut::dropOnFolder); the highlight and the hold end.
    bool drop(const QStringList &urls, const QString &folder, Qt::KeyboardModifiers modifiers);
    // A drop beside the folders, as on the window: the application's own drag lands nowhere
    // (false); anything else opens its location.
    bool dropElsewhere(const QStringList &urls);
    // The local files a drop event carries.
    static QStringList files(const QDropEvent &event);

    // The hold's wait; 0.9 s unless shortened (tests).
    void setHoldTime(std::chrono::milliseconds time);
    std::chrono::milliseconds holdTime() const;
    bool holding() const;

signals:
    // The highlighted folder changed (either may be nothing).
    void targetedChanged(const std::optional<QString> &before, const std::optional<QString> &now);

private:
    void setTargeted(const std::optional<QString> &folder);

    CoreState &m_state;
    QTimer *m_hold = nullptr;
    std::optional<QString> m_over;
    std::optional<QString> m_targeted;
    std::function<void()> m_onHold;
};
