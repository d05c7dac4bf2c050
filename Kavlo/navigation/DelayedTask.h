#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Work that runs once on the owner's thread after a delay, unless cancelled while it waits: the
// debounced requests of the folder watcher. It is a child of its owner, so it never runs after
// the owner is gone. Cancelling stops the wait only; a body already running goes on.
class DelayedTask final : public QObject
{
    Q_OBJECT

public:
    static DelayedTask *start(
        QObject *owner, std::chrono::milliseconds delay, std::function<void()> body);
    // Cancels `task` when it is a waiting DelayedTask and deletes it later; any other object
    // standing for a task is deleted later. Nothing for none.
    static void cancel(QObject *task);

    // A delay in seconds as the tasks wait it: whole milliseconds, fractions dropped, never
    // below zero.
    static std::chrono::milliseconds fromSeconds(double seconds);

    std::chrono::milliseconds delay() const { return m_timer.intervalAsDuration(); }
    bool isWaiting() const { return m_timer.isActive(); }

private:
    DelayedTask(QObject *owner, std::chrono::milliseconds delay, std::function<void()> body);

    QTimer m_timer;
    std::function<void()> m_body;
};
