/*
 * Looks up the upload feature of a CoreState and binds it to that state.
 */
#include "upload/UploadState.h"

#include "model/CoreState.h"

UploadState &CoreState::upload() const
{
    return feature<UploadState>(FeatureSlot::upload);
}

UploadState::UploadState(CoreState &state)
    : m_state(state)
{ }

UploadState::~UploadState() = default;
