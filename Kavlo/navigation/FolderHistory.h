#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class AppState;

// The folders the user has left during this run, to step back to them and forward again, one
// folder at a time. There is one history for the whole application, made on first use and never
// saved. Every visit made through AppState::goToFolder is recorded here before the folder opens;
// the back and forward arrows and the menu items "Atrás" and "Adelante" walk it. Main thread
// only.
//
// The lists keep the paths as the open folder held them; they are compared in their
// standardized form, as plain text (letter case counts, no link is resolved).
class FolderHistory final : public QObject
{
    Q_OBJECT

public:
    enum class Direction { back, forward };

    // The most folders `back` keeps; the oldest go first.
    static constexpr int kCapacity = 100;

    static FolderHistory &shared();
    // An empty history of its own (the application uses shared()).
    explicit FolderHistory(QObject *parent = nullptr);

    // Records a visit from `from` (none when no folder was open) to `to`: `from` goes to the end
    // of `back` and `forward` empties. Nothing is recorded while go() opens a folder, without a
    // `from`, or when both name the same folder.
    void push(const std::optional<QString> &from, const QString &to);
    // Opens the nearest folder of one side that still is a folder, dropping silently those that
    // are gone; the open folder goes to the other side. Opens it alone (not with its subfolders'
    // photos) and ends a search. When the side runs out, says so in a toast ("No hay carpetas
    // anteriores", "No hay carpetas más adelante"). Does nothing while the state cannot act.
    void go(AppState &state, Direction direction);

    // The folders "Atrás" leads to, the most recent last; and those "Adelante" leads to.
    const QStringList &back() const { return m_back; }
    const QStringList &forward() const { return m_forward; }
    // Whether go() is opening a folder now.
    bool isMoving() const { return m_moving; }

    // Forgets both lists, as at the start of a run (tests begin from there).
    void clear();

Q_SIGNALS:
    void backChanged();
    void forwardChanged();

private:
    void setBack(const QStringList &back);
    void setForward(const QStringList &forward);

    QStringList m_back;
    QStringList m_forward;
    bool m_moving = false;
};
