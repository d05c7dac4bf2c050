#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CoreState;

// Whether the remembered copy and move destinations are folders. The file system is asked off
// the main thread, so that a folder on a network disk that no longer answers cannot stop the
// window: each question returns at once with the answers known so far and starts fresh checks,
// whose answers come back on the main thread (changed() says when one differs). A folder whose
// check has not answered within a second counts as missing until it answers. Main thread only.
class DestinationCheck final : public QObject
{
    Q_OBJECT

public:
    // Whether something at the path is a folder; runs on a worker thread and may block.
    using Test = std::function<bool(const QString &path)>;

    // The state's check, made on first use.
    static DestinationCheck &of(CoreState &state);

    explicit DestinationCheck(QObject *parent = nullptr);
    // The paths, in their order, last found to be folders; starts a check of each path that is
    // not being checked already.
    QStringList existing(const QStringList &paths);
    // Replaces the test (tests give one that waits).
    void setTest(Test test);
    bool isChecking(const QString &path) const;

Q_SIGNALS:
    // An answer arrived that differs from the one known before.
    void changed();

private:
    void check(const QString &path);

    Test m_test;
    QHash<QString, bool> m_known;
    QHash<QString, QElapsedTimer> m_running;
};
