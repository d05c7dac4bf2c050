#pragma once

#include <QWidget>

class QListView;
class QPushButton;
class UploadQueue;
class UploadQueueListModel;

// The upload queue's job list, shown in the upload indicator's popover: a header with "Envíos"
// and the queue's commands ("Reintentar las fallidas" while some job failed, "Limpiar
// terminadas", "Cancelar" while some job is pending), then one row per job, drawn by a delegate:
// its status symbol, its name, its status line and, while it is sent, a progress bar. Rows have
// no action and no selection. Its popover is 420 × 360, wider when the header needs more.
class UploadQueueList final : public QWidget
{
    Q_OBJECT

public:
    explicit UploadQueueList(UploadQueue &queue, QWidget *parent = nullptr);

    UploadQueueListModel *model() const { return m_model; }
    QListView *listView() const { return m_list; }

    // What the header's title and the buttons shown need, margins included.
    int headerWidth() const;

    QSize sizeHint() const override;

private:
    void refreshButtons();

    UploadQueue &m_queue;
    UploadQueueListModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_header = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_cancel = nullptr;
};
