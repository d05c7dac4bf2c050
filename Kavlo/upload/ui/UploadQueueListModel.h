#pragma once

#include "upload/UploadQueue.h"

#include <QAbstractListModel>
#include <QColor>

// The jobs of the upload queue as list rows, in queue order: the job's name as the display text,
// its status line, its status symbol and tint, and its progress while it is being sent. Follows
// every change of the queue's jobs.
class UploadQueueListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        StatusTextRole = Qt::UserRole + 1,
        // The design's symbol name ("clock", "gearshape"...).
        SymbolRole,
        SymbolColorRole,
        // The fraction sent, 0 to 1, while the job is being sent; invalid otherwise.
        ProgressRole,
    };

    explicit UploadQueueListModel(UploadQueue &queue, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // "En espera · <server>", "Enviando a <server> · intento 2", "<error> · <server>"...
    static QString statusText(const UploadJob &job);
    static QString statusSymbol(UploadJob::Status status);
    static QColor statusColor(UploadJob::Status status);

private:
    void onJobsChanged();

    UploadQueue &m_queue;
    qsizetype m_rows = 0;
};
