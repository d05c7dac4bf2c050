/*
 * Keeps the burst count and the sharpness pass's counters, run id and stop flag, reached through
 * the application state. The counters are written through assignNotifying together with their
 * change signal. The run id and the stop flag are plain assignments, so no signal tells of a
 * change to them.
 */
#include "focus/FocusState.h"

#include "model/CoreState.h"
#include "model/Notify.h"

FocusState &CoreState::focus() const
{
    return feature<FocusState>(FeatureSlot::focus);
}

FocusState::FocusState(CoreState &state)
    : m_state(state)
{ }

FocusState::~FocusState() = default;

int FocusState::burstTotal() const
{
    return m_burstTotal;
}

void FocusState::setBurstTotal(int value)
{
    assignNotifying(*this, m_burstTotal, value, &FocusState::burstTotalChanged);
}

int FocusState::sharpDone() const
{
    return m_sharpDone;
}

void FocusState::setSharpDone(int value)
{
    assignNotifying(*this, m_sharpDone, value, &FocusState::sharpDoneChanged);
}

int FocusState::sharpTotal() const
{
    return m_sharpTotal;
}

void FocusState::setSharpTotal(int value)
{
    assignNotifying(*this, m_sharpTotal, value, &FocusState::sharpTotalChanged);
}

const std::optional<QUuid> &FocusState::sharpRun() const
{
    return m_sharpRun;
}

void FocusState::setSharpRun(const std::optional<QUuid> &value)
{
    m_sharpRun = value;
}

const std::shared_ptr<std::atomic_bool> &FocusState::sharpStop() const
{
    return m_sharpStop;
}

void FocusState::setSharpStop(const std::shared_ptr<std::atomic_bool> &value)
{
    // Replaces the pointer only: a flag set here before keeps its value for whoever still shares
    // it.
    m_sharpStop = value;
}
