#include "fileops/DestinationCheck.h"

#include "model/CoreState.h"
#include "platform/files/FileNames.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// A check that has not answered within this time counts as missing.
constexpr qint64 kUnansweredMs = 1000;

// The checks' threads. Never deleted: a thread stuck on a disk that does not answer must not
// hold up the end of the program, which deleting a pool would wait for.
QThreadPool &checkPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(4);
        made->setExpiryTimeout(2000);
        return made;
    }();
    return *pool;
}

} // namespace

DestinationCheck &DestinationCheck::of(CoreState &state)
{
    if (auto *check = state.findChild<DestinationCheck *>(QString(), Qt::FindDirectChildrenOnly))
        return *check;
    return *new DestinationCheck(&state);
}

DestinationCheck::DestinationCheck(QObject *parent)
    : QObject(parent)
    , m_test(&FileNames::isFolder)
{ }

void DestinationCheck::setTest(Test test)
{
    m_test = test ? std::move(test) : Test(&FileNames::isFolder);
}

bool DestinationCheck::isChecking(const QString &path) const
{
    return m_running.contains(path);
}

QStringList DestinationCheck::existing(const QStringList &paths)
{
    QStringList found;
    for (const QString &path : paths) {
        const auto running = m_running.constFind(path);
        const bool unanswered = running != m_running.cend() && running->elapsed() > kUnansweredMs;
        if (!unanswered && m_known.value(path, false))
            found.append(path);
        if (running == m_running.cend())
            check(path);
    }
    return found;
}

void DestinationCheck::check(const QString &path)
{
    QElapsedTimer started;
    started.start();
    m_running.insert(path, started);
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        const bool wasUnanswered = m_running.value(path).elapsed() > kUnansweredMs;
        m_running.remove(path);
        const bool folder = watcher->result();
        const bool before = m_known.value(path, false);
        m_known.insert(path, folder);
        // A late answer for a known folder brings it back to the list.
        if (before != folder || (folder && wasUnanswered))
            Q_EMIT changed();
    });
    watcher->setFuture(
        QtConcurrent::run(&checkPool(), [test = m_test, path] { return test(path); }));
}
