#include "upload/UploadState.h"

UploadState &AppState::upload() const
{
    return feature<UploadState>(FeatureSlot::upload);
}

UploadState::UploadState(AppState &state)
    : m_state(state)
{ }

UploadState::~UploadState() = default;
