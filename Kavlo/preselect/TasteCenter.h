#pragma once

#include "preselect/TasteRule.h"
#include "preselect/TasteTraining.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

class AppState;
class CancelFlag;
class Photo;
class Preferences;
class TasteStore;

// Runs "Mi gusto" for the windows: learns from the photos of a folder (on request, and by
// itself when the user leaves a folder with a selection), scores the open folder with the learnt
// model and forgets on request. Lives on the main thread; each run checks its conditions here,
// computes off the main thread and ends here with a message. The user's runs own the state's
// progress and cancel flag; automatic learning touches neither and runs at utility priority.
class TasteCenter final : public QObject
{
    Q_OBJECT

public:
    using PhotoList = QList<std::shared_ptr<Photo>>;

    static TasteCenter &shared();
    explicit TasteCenter(TasteStore &store, QObject *parent = nullptr);

    TasteStore &store() const { return m_store; }
    bool working() const { return m_working; }
    const QString &message() const { return m_message; }
    // Rises whenever the learnt data may have changed (a learning run ended, forget()).
    int revision() const { return m_revision; }

    // The settings the runs read: "taste.rule" (anyMark when absent or unknown),
    // "taste.minStars" (1, and at least 1), "taste.color" (3), "taste.autoLearn" (true).
    static TasteRule rulePref(const Preferences &store);
    static qint64 minStarsPref(const Preferences &store);
    static qint64 colorPref(const Preferences &store);
    static bool autoLearnPref(const Preferences &store);
    // Whether the photo counts as picked under the stored rule.
    static bool isPicked(const Photo &photo, const Preferences &store);
    // The photos that take part: neither videos nor offline.
    static PhotoList tastePhotos(const PhotoList &photos);
    // One input per taking part photo, in order.
    static QList<TasteInput> makeInputs(const PhotoList &photos, const Preferences &store);

    // Learns from the folder being left, when it is worth it and was not learnt with this
    // selection and rule already. Silent.
    void autoLearn(AppState &state);
    void learn(const PhotoList &photos, AppState &state, bool automatic);
    void score(const PhotoList &photos, AppState &state);
    void forget();
    // Stops the automatic learning under way (at quit); a user's run stops through the state's
    // cancel flag.
    void stopLearning();

    // How vectors are made from now on (tests); unset, from the photos' files.
    void setVectorMaker(TasteTraining::VectorMaker make) { m_make = std::move(make); }

Q_SIGNALS:
    void workingChanged();
    void messageChanged();
    void revisionChanged();
    // A learning or scoring run that started has ended (also when cancelled).
    void runFinished();

private:
    void setWorking(bool working);
    void setMessage(const QString &message);
    void bumpRevision();

    TasteStore &m_store;
    bool m_working = false;
    QString m_message;
    int m_revision = 0;
    QHash<QString, QList<float>> m_scoreCache;
    QHash<QString, size_t> m_learnedSignature;
    TasteTraining::VectorMaker m_make;
    // The workers of automatic learning, each lowered to utility priority by its first input.
    QThreadPool m_idlePool;
    // The cancel flag of the automatic learning under way, if any.
    std::shared_ptr<CancelFlag> m_autoCancel;
};
