/*
 * Presents the queue's jobs as list rows while keeping nothing of them but their number: data()
 * reads the job from the queue on each call. The queue's jobsChanged signal leads to
 * onJobsChanged(), which resets the model when the number differs and otherwise reports all rows
 * as changed. Static helpers turn a job or its status into text, symbol name and tint.
 */
#include "upload/ui/UploadQueueListModel.h"

#include "platform/colors/SystemColors.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"

UploadQueueListModel::UploadQueueListModel(UploadQueue &queue, QObject *parent)
    : QAbstractListModel(parent)
    , m_queue(queue)
    , m_rows(queue.jobs().size())
{
    connect(&m_queue, &UploadQueue::jobsChanged, this, &UploadQueueListModel::onJobsChanged);
}

void UploadQueueListModel::onJobsChanged()
{
    const qsizetype rows = m_queue.jobs().size();
    // m_rows is the count the views were last told, so it changes only between the begin and the
    // end of a reset. Going from 3 jobs to 4 resets; one removed and one added in a single change
    // counts as changed data.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (rows > 0) {
        // A status, progress, error or attempt changed: the rows stay where they are.
        Q_EMIT dataChanged(index(0), index(int(rows - 1)));
    }
}

int UploadQueueListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows);
}

QVariant UploadQueueListModel::data(const QModelIndex &index, int role) const
{
    // Checked against the queue's present size, not m_rows: if the queue has shrunk before the
    // reset, an old index gives an empty value instead of reading past the end.
    if (!index.isValid() || index.row() >= m_queue.jobs().size())
        return {};
    const UploadJob &job = m_queue.jobs().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return job.name;
    case StatusTextRole:
        return statusText(job);
    case SymbolRole:
        return statusSymbol(job.status);
    case SymbolColorRole:
        return statusColor(job.status);
    case ProgressRole:
        if (job.status == UploadJob::Status::sending)
            return job.progress;
        // The delegate takes this invalid value as the sign to draw no bar.
        return {};
    default:
        return {};
    }
}

QString UploadQueueListModel::statusText(const UploadJob &job)
{
    const QString dot = QStringLiteral(" · ");
    switch (job.status) {
    case UploadJob::Status::waiting:
        return QStringLiteral("En espera") + dot + job.serverName;
    case UploadJob::Status::preparing:
        return QStringLiteral("Preparando") + dot + job.serverName;
    case UploadJob::Status::sending:
        // The attempt is named from the second on: 1 gives the plain text, 2 adds "· intento 2".
        if (job.attempts >= 2) {
            return QStringLiteral("Enviando a ") + job.serverName + QStringLiteral(" · intento ")
                + QString::number(job.attempts);
        }
        return QStringLiteral("Enviando a ") + job.serverName;
    case UploadJob::Status::done:
        if (job.storedAs) {
            return QStringLiteral("Enviada a ") + job.serverName + QStringLiteral(" como ")
                + *job.storedAs + QStringLiteral(" · ya había otra con su nombre");
        }
        return QStringLiteral("Enviada a ") + job.serverName;
    case UploadJob::Status::failed:
        // A failed job without an error text still says that it failed, as "Error" before the
        // server's name.
        return job.error.value_or(QStringLiteral("Error")) + dot + job.serverName;
    }
    // Reached only by a value outside the enum. The switch has no default, which lets a compiler
    // warn about a status added without its text.
    return {};
}

QString UploadQueueListModel::statusSymbol(UploadJob::Status status)
{
    switch (status) {
    case UploadJob::Status::waiting:
        return QStringLiteral("clock");
    case UploadJob::Status::preparing:
        return QStringLiteral("gearshape");
    case UploadJob::Status::sending:
        return QStringLiteral("arrow.up.circle");
    case UploadJob::Status::done:
        return QStringLiteral("checkmark.circle.fill");
    case UploadJob::Status::failed:
        return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

QColor UploadQueueListModel::statusColor(UploadJob::Status status)
{
    switch (status) {
    case UploadJob::Status::waiting:
        return secondaryTextColor();
    case UploadJob::Status::preparing:
    case UploadJob::Status::sending:
        return accentColor();
    case UploadJob::Status::done:
        return SystemColors::green();
    case UploadJob::Status::failed:
        return SystemColors::orange();
    }
    return {};
}
