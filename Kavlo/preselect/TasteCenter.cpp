/*
 * Learns from the photos the user has marked and scores other photos with the resulting model.
 * Both learn() and score() turn photos into inputs on the main thread, compute feature vectors in
 * the background and finish on the main thread with a message and runFinished(). They share
 * m_working, so one run at a time goes on per object. Learning adds its vectors to the store and
 * trains on all its samples; scoring needs a model in the store, so learning has to come first.
 */
#include "preselect/TasteCenter.h"

#include "marks/FileKinds.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/CancelFlag.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"
#include "platform/queue/ThreadPriority.h"
#include "preselect/TasteStore.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace {

// Enough to start a run; the training has its own minimum, TasteTraining::minimumPerClass, counted
// over the whole store.
constexpr int kMinimumPerClass = 5;
constexpr int kMinimumPhotos = 20;
constexpr qsizetype kMaxScoreCache = 20000;

// Gives a file one spelling, since the path is the key in the store, the score cache and the
// folder signature: "/fotos/a/../b.jpg" becomes "/fotos/b.jpg".
QString standardPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString number(qint64 value)
{
    return QString::number(value);
}

// A count with its noun, which agrees with it: "1 imagen", "2 imágenes".
QString counted(qint64 count, const QString &one, const QString &many)
{
    return number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

QString images(qint64 count)
{
    return counted(count, QStringLiteral("imagen"), QStringLiteral("imágenes"));
}

// What the worker of learn() hands back to the main thread. A count of 0 or more without a model
// means the examples were stored but did not yet give one.
struct LearnResult
{
    std::optional<TasteModel> model;
    // Inputs that got a vector; -1 when cancelled.
    int count = 0;
};

// Hands a worker's progress count to the state's progress bar on the main thread.
std::function<void(int)> progressTo(AppState &state)
{
    const QPointer<AppState> target(&state);
    return [target](int done) {
        BackgroundTask::onMainThread(target, [done](AppState *state) {
            // An update can come after the run has cleared its progress; it is then dropped
            // instead of bringing the bar back.
            if (state->progress())
                state->modifyProgress([done](std::optional<OpProgress> &value) {
                    if (value)
                        value->done = done;
                });
        });
    };
}

} // namespace

TasteCenter &TasteCenter::shared()
{
    static TasteCenter center(TasteStore::shared());
    return center;
}

TasteCenter::TasteCenter(TasteStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{ }

// Reaches automatic runs only, as a manual one is cancelled through the state. It just sets the
// flag and does not wait; with no automatic run going on it does nothing.
void TasteCenter::stopLearning()
{
    if (m_autoCancel)
        m_autoCancel->setCancelled(true);
}

TasteRule TasteCenter::rulePref(const Preferences &store)
{
    // A missing or unknown rule acts as anyMark.
    return TasteRules::fromRaw(store.string(QStringLiteral("taste.rule")).value_or(QString()))
        .value_or(TasteRule::anyMark);
}

qint64 TasteCenter::minStarsPref(const Preferences &store)
{
    // Kept at 1 or more, because a minimum of 0 would count unrated photos as picked under the
    // stars rule.
    return std::max<qint64>(1, store.integer(QStringLiteral("taste.minStars")).value_or(1));
}

qint64 TasteCenter::colorPref(const Preferences &store)
{
    return store.integer(QStringLiteral("taste.color")).value_or(3);
}

bool TasteCenter::autoLearnPref(const Preferences &store)
{
    return store.boolValue(QStringLiteral("taste.autoLearn")).value_or(true);
}

bool TasteCenter::isPicked(const Photo &photo, const Preferences &store)
{
    switch (rulePref(store)) {
    case TasteRule::anyMark:
        return photo.rating() >= 1 || photo.colorClass() != ColorClass::none;
    case TasteRule::stars:
        return photo.rating() >= minStarsPref(store);
    case TasteRule::color:
        return ColorClasses::rawValue(photo.colorClass()) == colorPref(store);
    }
    // Reached only by a value outside the three rules.
    return false;
}

TasteCenter::PhotoList TasteCenter::tastePhotos(const PhotoList &photos)
{
    PhotoList kept;
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (!photo->offline()
            && !FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo->url())))
            kept.append(photo);
    }
    return kept;
}

// The result has one input per photo of tastePhotos(), in the same order. score() relies on this
// to match inputs to photos by index.
QList<TasteInput> TasteCenter::makeInputs(const PhotoList &photos, const Preferences &store)
{
    QList<TasteInput> inputs;
    for (const std::shared_ptr<Photo> &photo : tastePhotos(photos)) {
        inputs.append({ standardPath(photo->url()), photo->previewURL(), photo->previewIsRaw(),
            isPicked(*photo, store), TasteTraining::extras(*photo) });
    }
    return inputs;
}

// Learns from the open folder without being asked, if it is large enough, has picked and unpicked
// photos, and its picks have changed since the last time. With 30 photos and 4 picked nothing
// happens; with 5 picked it goes on.
void TasteCenter::autoLearn(AppState &state)
{
    const Preferences &store = state.preferences();
    if (!autoLearnPref(store) || m_working)
        return;
    if (state.browseMode() != BrowseMode::folder || !state.folder())
        return;
    const PhotoList &photos = state.photos();
    if (photos.size() < kMinimumPhotos)
        return;
    QStringList picked;
    for (const std::shared_ptr<Photo> &photo : photos) {
        // A first count over all the photos; learn() counts again without videos and offline
        // photos, and its count decides.
        if (isPicked(*photo, store))
            picked.append(standardPath(photo->url()));
    }
    if (picked.size() < kMinimumPerClass || photos.size() - picked.size() < kMinimumPerClass)
        return;
    // The rule is part of the signature, so changing it lets the folder be learned again even if
    // the picked photos stay the same.
    picked.append(TasteRules::rawValue(rulePref(store)));
    const size_t signature = qHash(picked);
    const QString folder = *state.folder();
    const auto known = m_learnedSignature.constFind(folder);
    if (known != m_learnedSignature.cend() && *known == signature)
        return;
    // Noted before the run and not at its end, so a cancelled run is not repeated for the same
    // picks until forget() clears the notes.
    m_learnedSignature.insert(folder, signature);
    learn(photos, state, true);
}

// An automatic run stays in the background: no progress bar, its own pool, lower priority and no
// message when there are too few examples. A manual run takes over the progress and cancel flag of
// the state and reports why it cannot start.
void TasteCenter::learn(const PhotoList &photos, AppState &state, bool automatic)
{
    // Another operation's progress blocks a manual run only, because an automatic one does not use
    // the bar.
    if (m_working || (!automatic && state.progress()))
        return;
    const QList<TasteInput> inputs = makeInputs(photos, state.preferences());
    const qsizetype picked = std::count_if(
        inputs.cbegin(), inputs.cend(), [](const TasteInput &input) { return input.picked; });
    const qsizetype unpicked = inputs.size() - picked;
    if (picked < kMinimumPerClass || unpicked < kMinimumPerClass) {
        if (!automatic) {
            setMessage(
                QStringLiteral("Para aprender de una carpeta hacen falta al menos 5 imágenes "
                               "elegidas y 5 sin elegir (aquí hay ")
                + number(picked) + QStringLiteral(" y ") + number(unpicked) + QStringLiteral(")."));
        }
        return;
    }
    // Set before the task starts, so a second learn() or score() returns at once; the final step
    // clears it in every outcome.
    setWorking(true);
    setMessage(automatic
            ? QStringLiteral("Aprendiendo de la carpeta anterior…")
            : QStringLiteral("Aprendiendo de ") + images(inputs.size()) + QStringLiteral("…"));
    const std::shared_ptr<CancelFlag> cancel = CancelFlag::make();
    std::function<void(int)> progress;
    if (automatic)
        m_autoCancel = cancel;
    if (!automatic) {
        state.setCancelFlag(cancel);
        state.setProgress(OpProgress { QStringLiteral("Aprendiendo tu gusto"), 0, inputs.size() });
        progress = progressTo(state);
    }
    // The worker gets plain pointers to the store and the pool, so both must outlive the run.
    TasteStore *store = &m_store;
    QThreadPool *workers = automatic ? &m_idlePool : nullptr;
    // A copy, so the worker does not read the member while it runs.
    TasteTraining::VectorMaker make = m_make;
    if (automatic) {
        // Not an idle-class thread: that gets no processor time while others are busy, and the
        // exit waits for these workers.
        make = [inner = m_make](const TasteInput &input) {
            // Done inside the maker because this is what runs on the worker threads; lowering the
            // priority here on the main thread would slow the window instead.
            ThreadPriority::lowerToUtility();
            return inner ? inner(input) : TasteTraining::featureVector(input);
        };
    }
    const QPointer<AppState> target(&state);
    BackgroundTask::run(
        this, automatic ? BackgroundTask::utility() : BackgroundTask::userInitiated(),
        [inputs, cancel, progress, store, workers, make] {
            // The lookup offers the vectors the store already has, by the same path key that add()
            // uses below.
            const QHash<QString, QList<float>> vectors = TasteTraining::computeVectors(
                inputs, [store](const QString &key) { return store->vector(key); }, *cancel,
                progress, make, workers);
            // Checked before anything is written, so a cancelled run leaves the store's examples
            // and model as they were.
            if (cancel->cancelled())
                return LearnResult { std::nullopt, -1 };
            QList<TasteStore::Entry> entries;
            for (const TasteInput &input : inputs) {
                const auto found = vectors.constFind(input.key);
                // An input without a vector is left out of the store; it still counted towards the
                // minimum at the start.
                if (found != vectors.cend())
                    entries.append({ input.key, input.picked, *found });
            }
            store->add(entries);
            // Comes after add(), because the training takes all the samples of the store: this
            // folder's and those of earlier ones.
            LearnResult result { TasteTraining::learnModel(store->samples()), int(vectors.size()) };
            // When no model comes out, the one already in the store is not replaced.
            if (result.model)
                store->setModel(*result.model);
            return result;
        },
        [this, target, automatic](const LearnResult &result) {
            // Cleared before runFinished(), so whoever handles that signal can start the next run.
            setWorking(false);
            if (automatic)
                m_autoCancel.reset();
            // The state may have gone while the task ran, since the task belongs to this object;
            // the messages below do not need it.
            if (!automatic && target) {
                target->setProgress(std::nullopt);
                target->setCancelFlag(nullptr);
            }
            bumpRevision();
            if (result.count < 0) {
                setMessage(QStringLiteral("Cancelado"));
                Q_EMIT runFinished();
                return;
            }
            // The store gives the total and the picked ones, so the unpicked are the difference:
            // 40 and 15 leave 25.
            const auto [total, picked] = m_store.counts();
            if (!result.model) {
                setMessage(QStringLiteral("Guardado. Aún necesita más ejemplos: al menos ")
                    + number(TasteTraining::minimumPerClass) + QStringLiteral(" elegidas y ")
                    + number(TasteTraining::minimumPerClass) + QStringLiteral(" sin elegir (lleva ")
                    + number(picked) + QStringLiteral(" y ") + number(total - picked)
                    + QStringLiteral(")."));
            } else {
                QString accuracy;
                // The accuracy is a fraction, shown as a whole percentage: 0.874 reads as 87 %.
                if (result.model->accuracy) {
                    accuracy = QStringLiteral(" · acierta ")
                        + number(qint64(std::round(*result.model->accuracy * 100)))
                        + QStringLiteral(" %");
                }
                setMessage(QStringLiteral("Aprendido de ") + images(result.count)
                    + QStringLiteral(". En total, ") + images(total) + QStringLiteral(" (")
                    + counted(picked, QStringLiteral("elegida"), QStringLiteral("elegidas"))
                    + QLatin1Char(')') + accuracy + QStringLiteral("."));
            }
            if (automatic && target)
                target->showToast(
                    QStringLiteral("Kavlo ha aprendido de tu selección en la carpeta anterior"));
            Q_EMIT runFinished();
        });
}

// Gives each usable photo a taste score from the stored model. Photos whose vector or score is
// missing keep what they had.
void TasteCenter::score(const PhotoList &photos, AppState &state)
{
    if (m_working || state.progress())
        return;
    // Taken once at the start, so all the scores of a run come from the same model.
    const std::optional<TasteModel> model = m_store.model();
    if (!model) {
        setMessage(QStringLiteral("Primero tiene que aprender de alguna carpeta tuya ya marcada."));
        return;
    }
    // Filtered here although makeInputs() filters too, because the final step needs the photos
    // themselves: input i belongs to kept photo i.
    const PhotoList kept = tastePhotos(photos);
    const QList<TasteInput> inputs = makeInputs(kept, state.preferences());
    if (inputs.isEmpty())
        return;
    setWorking(true);
    setMessage(QStringLiteral("Puntuando ") + images(inputs.size()) + QStringLiteral("…"));
    const std::shared_ptr<CancelFlag> cancel = CancelFlag::make();
    state.setCancelFlag(cancel);
    state.setProgress(OpProgress { QStringLiteral("Puntuando con tu gusto"), 0, inputs.size() });
    const std::function<void(int)> progress = progressTo(state);
    TasteStore *store = &m_store;
    // The worker reads this copy, while the member changes on the main thread only.
    const QHash<QString, QList<float>> known = m_scoreCache;
    const TasteTraining::VectorMaker make = m_make;
    const QPointer<AppState> target(&state);
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [inputs, cancel, progress, store, known, make] {
            return TasteTraining::computeVectors(
                inputs,
                [store, &known](const QString &key) -> std::optional<QList<float>> {
                    // Vectors of earlier scoring runs come first, then those stored by learning; a
                    // photo found in neither needs a new one.
                    const auto found = known.constFind(key);
                    if (found != known.cend())
                        return *found;
                    return store->vector(key);
                },
                *cancel, progress, make);
        },
        [this, target, kept, inputs, cancel, model](const QHash<QString, QList<float>> &vectors) {
            setWorking(false);
            if (target) {
                target->setProgress(std::nullopt);
                target->setCancelFlag(nullptr);
            }
            // The vectors of a cancelled run are dropped: they reach neither the photos nor the
            // cache.
            if (cancel->cancelled()) {
                setMessage(QStringLiteral("Cancelado"));
                Q_EMIT runFinished();
                return;
            }
            // The size is checked before the new vectors go in, so the cache can pass the limit by
            // one run and is emptied at the end of the next. Clearing costs only time, as the
            // vectors can be computed again.
            if (m_scoreCache.size() > kMaxScoreCache)
                m_scoreCache.clear();
            for (auto it = vectors.cbegin(); it != vectors.cend(); ++it)
                m_scoreCache.insert(it.key(), it.value());
            qint64 count = 0;
            qint64 sum = 0;
            for (qsizetype i = 0; i < kept.size(); ++i) {
                const auto found = vectors.constFind(inputs.at(i).key);
                if (found == vectors.cend())
                    continue;
                if (const std::optional<int> value = model->score(*found)) {
                    kept.at(i)->setTasteScore(*value);
                    ++count;
                    sum += *value;
                }
            }
            // The mean of the scores this run gave: a photo it could not score keeps an older
            // score, which is not one of the `count` photos and stays out of their mean.
            const qint64 mean = count == 0 ? 0 : sum / count;
            // The mean is a whole number, cut and not rounded: a sum of 200 over 3 photos shows
            // 66.
            setMessage(counted(count, QStringLiteral("imagen puntuada"),
                           QStringLiteral("imágenes puntuadas"))
                + QStringLiteral(" (media ") + number(mean) + QStringLiteral(")."));
            // New scores change the order of the photos only when they are sorted by taste.
            if (target && target->sortKey() == SortKey::taste)
                target->sortPhotos();
            Q_EMIT runFinished();
        });
}

// Clears the folder signatures along with the store, or an unchanged folder would count as already
// learned and autoLearn() would skip it.
void TasteCenter::forget()
{
    m_store.forget();
    m_scoreCache.clear();
    m_learnedSignature.clear();
    bumpRevision();
    setMessage(QStringLiteral("Kavlo ha olvidado todo lo aprendido."));
}

void TasteCenter::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    Q_EMIT workingChanged();
}

void TasteCenter::setMessage(const QString &message)
{
    // Setting the same text again sends no signal, so a listener cannot count runs by it;
    // runFinished() tells the end of each one.
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

void TasteCenter::bumpRevision()
{
    // Signals on each call, unlike the two setters above, so listeners read the store again even
    // if its counts look the same.
    ++m_revision;
    Q_EMIT revisionChanged();
}
