#pragma once

#include "people/FaceRecord.h"
#include "people/FaceRef.h"
#include "platform/vision/FeaturePrint.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

class CoreState;

// The faces of the open folder and the people recognised in them: the face pass and its
// counters, the face index and prints, and writing the people's names into IPTC. Owned by the
// application state and reached as `state.people()`; main thread only.
class PeopleState final : public QObject
{
    Q_OBJECT

public:
    explicit PeopleState(CoreState &state);
    ~PeopleState() override;

    // ---- Observable properties ------------------------------------------------------------

    int facesDone() const;
    void setFacesDone(int value);
    int facesTotal() const;
    void setFacesTotal(int value);
    // Raised each time the people recognised in the photos are worked out again.
    int peopleVersion() const;
    void setPeopleVersion(int value);

    // ---- Plain properties -------------------------------------------------------------

    const QHash<QUuid, QList<FaceRecord>> &faceIndex() const;
    void setFaceIndex(const QHash<QUuid, QList<FaceRecord>> &value);
    const QHash<FaceRef, FeaturePrint> &facePrints() const;
    void setFacePrints(const QHash<FaceRef, FeaturePrint> &value);
    const std::optional<QUuid> &faceRun() const;
    void setFaceRun(const std::optional<QUuid> &value);

    // ---- Operations ----------------------------------------------------------------------
    // The state's moments reach the face passes through the features' maker
    // (features/StateFeatures.cpp).

    // Forgets the faces of the folder left (its pass is abandoned).
    void resetFaces();
    // Starts the face pass over the photos not yet analysed.
    void startFaceScan();
    // Every face pass, running or started later, stops at its next photo (quit).
    void stopFaceScans();
    // This state's face passes stop at their next photo and are waited for, at most until
    // `deadline`; false when an analysis under way has not ended by then.
    bool endFacePasses(QDeadlineTimer deadline);
    // After a load, starts the state's face pass over the photos not yet analysed when the
    // library knows someone.
    static void scanAfterLoad(CoreState &state);
    // At quit, for the state's people object if it was made (asking makes nothing): every face
    // pass, running or started later, stops at its next photo; the state's passes are waited
    // for, at most until `deadline` (false when an analysis under way has not ended by then).
    static void stopEveryFaceScan(const CoreState &state);
    static bool endFacePassesOf(const CoreState &state, QDeadlineTimer deadline);
    // The end of a face pass, recognition of the named people in the faces found, and their
    // names written into the photos' IPTC.
    void finishFaceScan(const QUuid &run);
    std::optional<FaceRecord> faceRecord(const FaceRef &ref) const;
    std::optional<FeaturePrint> facePrint(const FaceRef &ref);
    std::optional<float> faceDistance(const FaceRef &ref, const QUuid &person);
    QList<FaceRef> allFaceRefs() const;
    QHash<FaceRef, QUuid> matchFaces();
    void applyOwners();
    // The write's future, or a finished one when nothing was written.
    QFuture<void> writePeopleToIPTC(const std::optional<QUuid> &person);
    // Opens the people window when no sheet is open and no operation runs, and starts the face
    // pass.
    void openPeople();

Q_SIGNALS:
    void facesDoneChanged();
    void facesTotalChanged();
    void peopleVersionChanged();

private:
    CoreState &m_state;
    int m_facesDone = 0;
    int m_facesTotal = 0;
    int m_peopleVersion = 0;
    QHash<QUuid, QList<FaceRecord>> m_faceIndex;
    QHash<FaceRef, FeaturePrint> m_facePrints;
    std::optional<QUuid> m_faceRun;
    // The face passes still running, the one under way and any abandoned ones finishing their
    // chunk, and the flag that stops all of them at their next photo as the state goes.
    QList<QFuture<void>> m_facePasses;
    std::shared_ptr<std::atomic<bool>> m_faceHalt = std::make_shared<std::atomic<bool>>(false);
};
