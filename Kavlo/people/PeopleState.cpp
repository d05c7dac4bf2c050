/*
 * Holds the face pass counters, the face index, the decoded prints and the current run's id for
 * one application state. The counters and the people version are set through assignNotifying with
 * their change signals, while the index, prints and run are replaced silently.
 */
#include "people/PeopleState.h"

#include "model/CoreState.h"
#include "model/Notify.h"

//@INCLUDES@

PeopleState &CoreState::people() const
{
    return feature<PeopleState>(FeatureSlot::people);
}

PeopleState::PeopleState(CoreState &state)
    : m_state(state)
{ }

PeopleState::~PeopleState() = default;

int PeopleState::facesDone() const
{
    return m_facesDone;
}

void PeopleState::setFacesDone(int value)
{
    assignNotifying(*this, m_facesDone, value, &PeopleState::facesDoneChanged);
}

int PeopleState::facesTotal() const
{
    return m_facesTotal;
}

void PeopleState::setFacesTotal(int value)
{
    assignNotifying(*this, m_facesTotal, value, &PeopleState::facesTotalChanged);
}

int PeopleState::peopleVersion() const
{
    return m_peopleVersion;
}

void PeopleState::setPeopleVersion(int value)
{
    assignNotifying(*this, m_peopleVersion, value, &PeopleState::peopleVersionChanged);
}

const QHash<QUuid, QList<FaceRecord>> &PeopleState::faceIndex() const
{
    return m_faceIndex;
}

void PeopleState::setFaceIndex(const QHash<QUuid, QList<FaceRecord>> &value)
{
    // The prints are keyed by photo and position in these lists and are left untouched here, so a
    // caller that reorders or replaces a photo's faces must bring them into line with
    // setFacePrints.
    m_faceIndex = value;
}

const QHash<FaceRef, FeaturePrint> &PeopleState::facePrints() const
{
    return m_facePrints;
}

void PeopleState::setFacePrints(const QHash<FaceRef, FeaturePrint> &value)
{
    m_facePrints = value;
}

const std::optional<QUuid> &PeopleState::faceRun() const
{
    return m_faceRun;
}

void PeopleState::setFaceRun(const std::optional<QUuid> &value)
{
    m_faceRun = value;
}
