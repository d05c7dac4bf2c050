/*
 * Loads a file's property rows through a background task and publishes them only if the open state
 * and the path still match when the read ends. Both setters end in the same load step, which
 * ignores a closed list or an empty path.
 */
#include "search/AllDataList.h"

#include "model/BackgroundTask.h"
#include "model/PhotoMetaReader.h"

AllDataList::AllDataList(QObject *parent)
    : AllDataList(&AllDataList::readFile, parent)
{ }

AllDataList::AllDataList(Reader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
{ }

QList<AllDataList::Row> AllDataList::readFile(const QString &path)
{
    QList<Row> rows;
    if (const std::optional<ImagePropertyDictionary> properties = imageProperties(path))
        flattenMetadata(*properties, QString(), rows);
    return rows;
}

void AllDataList::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    load();
}

void AllDataList::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    load();
}

QString AllDataList::key() const
{
    // An open list on /a/b.jpg gives "true|/a/b.jpg".
    return (m_expanded ? QStringLiteral("true|") : QStringLiteral("false|")) + m_path;
}

void AllDataList::load()
{
    if (!m_expanded || m_path.isEmpty())
        return;
    const QString started = key();
    // Reader and path are captured by copy, so the worker reads no member that a setter may be
    // changing meanwhile.
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [reader = m_reader, path = m_path] { return reader(path); },
        [this, started](const QList<Row> &rows) {
            // A read of a file no longer described, or of a list closed meanwhile, is dropped.
            const bool taken = started == key();
            if (taken) {
                m_rows = rows;
                Q_EMIT rowsChanged();
            }
            Q_EMIT readFinished(started, taken);
        });
}
