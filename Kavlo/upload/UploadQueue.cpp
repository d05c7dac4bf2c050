#include "upload/UploadQueue.h"

#include "model/AppState.h"

UploadQueue &UploadQueue::shared()
{
    static UploadQueue queue;
    return queue;
}

void UploadQueue::setState(AppState *state)
{
    m_state = state;
}

AppState *UploadQueue::state() const
{
    return m_state;
}

void UploadQueue::autoSendForColor(const QList<std::shared_ptr<Photo>> &, ColorClass)
{
}
