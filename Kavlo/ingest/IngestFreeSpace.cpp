/*
 * Answers from a cache at once and refreshes it in the background. value starts a query when the
 * answer is missing or old, and the watcher's finished handler, back on this object's thread,
 * stores the result and signals a difference.
 */
#include "ingest/IngestFreeSpace.h"

#include <QFutureWatcher>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>

IngestFreeSpace::IngestFreeSpace(QObject *parent)
    : QObject(parent)
{ }

std::optional<qint64> IngestFreeSpace::ask(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return storage.bytesAvailable();
}

std::optional<qint64> IngestFreeSpace::value(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const auto known = m_answers.constFind(path);
    const bool fresh
        = known != m_answers.cend() && known->time.msecsTo(QDateTime::currentDateTimeUtc()) < 2000;
    // At most one query per path is under way, however often value is called while a disk is slow
    // to answer.
    if (!fresh && !m_asking.contains(path)) {
        m_asking.insert(path);
        auto *watcher = new QFutureWatcher<std::optional<qint64>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
            watcher->deleteLater();
            m_asking.remove(path);
            const std::optional<qint64> bytes = watcher->result();
            const std::optional<qint64> before = m_answers.value(path).bytes;
            const bool first = !m_answers.contains(path);
            m_answers.insert(path, Answer { bytes, QDateTime::currentDateTimeUtc() });
            // A first answer is signalled even when it is none, which the comparison alone would
            // miss, as an absent entry also reads as none. The answer is stored before the signal,
            // so a listener that calls value gets it.
            if (first || before != bytes)
                Q_EMIT changed();
        });
        // Set after the connection, so that the end cannot be missed. The task holds only the
        // path, never this object, which may be destroyed before the disk answers.
        watcher->setFuture(QtConcurrent::run([path] { return ask(path); }));
    }
    return known != m_answers.cend() ? known->bytes : std::nullopt;
}
