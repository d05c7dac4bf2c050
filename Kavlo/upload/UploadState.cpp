#include "upload/UploadState.h"

#include "model/AppState.h"
#include "upload/UploadQueue.h"

UploadState &CoreState::upload() const
{
    return feature<UploadState>(FeatureSlot::upload);
}

UploadState::UploadState(AppState &state)
    : m_state(state)
{ }

UploadState::~UploadState() = default;

void AppState::startUploads()
{
    UploadQueue::shared().setState(this);
}

void AppState::autoSendForColor(const PhotoList &photos, ColorClass color)
{
    UploadQueue::shared().autoSendForColor(photos, color);
}
