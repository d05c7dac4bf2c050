#pragma once

#include "model/CancelFlag.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <mutex>

// The cancel flag of one import run or check: set once from the main thread, read between files
// and chunks by the background work. Every run and every check gets a fresh one.
using IngestCancel = CancelFlag;

// Progress of an import's background work, sampled by the runner's timer: bytes processed in the
// current phase, items already handled and the name of the one under way. Any thread; the lock
// is held only around the field accesses.
class IngestProgressBox final
{
public:
    struct Snapshot
    {
        qint64 bytes = 0;
        qint64 done = 0;
        QString name;
    };

    void addBytes(qint64 bytes)
    {
        std::lock_guard lock(m_mutex);
        m_state.bytes += bytes;
    }
    void setItem(qint64 done, const QString &name)
    {
        std::lock_guard lock(m_mutex);
        m_state.done = done;
        m_state.name = name;
    }
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_state = Snapshot();
    }
    Snapshot snapshot() const
    {
        std::lock_guard lock(m_mutex);
        return m_state;
    }

private:
    mutable std::mutex m_mutex;
    Snapshot m_state;
};

// What one destination folder of a run received.
struct DestResult
{
    int id = 0; // position in the run's destinations, work disk first
    QString root;
    int copied = 0;
    int skipped = 0;
    int failed = 0;
    int verifiedOK = 0;
    int verifyBad = 0;
    bool verifiedDone = false;
    QStringList errors; // "<card file name>: <message>"
    // The name of the volume that holds root, as the run found it; empty when it looked for
    // none. Not stored with the run's records.
    QString volume;

    QJsonObject toJson() const;
    static DestResult fromJson(const QJsonObject &object);

    friend bool operator==(const DestResult &, const DestResult &) = default;
};

// One accepted copy: where it is and the SHA-256 digest and size it must have.
struct CopyRecord
{
    int rootIndex = 0;
    QString dst;
    QByteArray hash; // 32 bytes
    qint64 size = 0;
    QString srcName;
    QString historyKey;

    // The digest as lower-case hexadecimal text.
    QJsonObject toJson() const;
    static CopyRecord fromJson(const QJsonObject &object);

    friend bool operator==(const CopyRecord &, const CopyRecord &) = default;
};
