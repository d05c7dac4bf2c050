#include "upload/UploadState.h"

UploadState &AppState::upload() const
{
    return feature<UploadState>(FeatureSlot::upload);
}

UploadState::UploadState(AppState &state)
    : m_state(state)
{ }

UploadState::~UploadState() = default;

template<typename T>
void UploadState::assign(T &member, const T &value, void (UploadState::*changed)())
{
    if (member == value)
        return;
    member = value;
    Q_EMIT(this->*changed)();
}
