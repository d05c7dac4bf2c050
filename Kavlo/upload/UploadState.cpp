#include "upload/UploadState.h"

#include "model/CoreState.h"
#include "model/FeatureCalls.h"
#include "upload/UploadQueue.h"

UploadState &CoreState::upload() const
{
    return feature<UploadState>(FeatureSlot::upload);
}

UploadState::UploadState(CoreState &state)
    : m_state(state)
{ }

UploadState::~UploadState() = default;

void FeatureCalls::startUploads(AppState &state)
{
    UploadQueue::shared().setState(&state);
}

void FeatureCalls::autoSendForColor(const PhotoList &photos, ColorClass color)
{
    UploadQueue::shared().autoSendForColor(photos, color);
}
