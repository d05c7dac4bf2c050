// The taste runs: which photos take part and count as picked, when automatic learning happens,
// the messages of learning and scoring, cancelling and forgetting. Vectors come from a fake
// maker: picked photos lie at +1, the others at -1.

#include "PreselectTestSupport.h"

#include "model/CancelFlag.h"
#include "model/OpProgress.h"
#include "model/Toast.h"
#include "model/SortKey.h"
#include "preselect/TasteCenter.h"
#include "preselect/TasteStore.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using PreselectTest::at;
using PreselectTest::namesOf;
using PreselectTest::shot;

namespace {

// A taste center on a store of its own, over a state that shows a folder of photos.
struct TasteFixture
{
    // Members are built in this order and destroyed in reverse: the store needs its folder's path,
    // and the center has to go before the store it works on.
    PreselectTest::StateFixture fixture;
    TempDir storeDir;
    TasteStore store { storeDir.path() };
    TasteCenter center { store };
    AppState &state = fixture.state;

    // A photo's vector: liked when its name starts with "p".
    static std::optional<QList<float>> vectorOf(const TasteInput &input)
    {
        // The name alone decides the sign, not `input.picked`, so the model can separate the
        // photos only while marks and names agree. A plain "p00.jpg" gives { 1, 0.5, 0, 0, 0 }:
        // the sign, then the four extras.
        const bool liked = QFileInfo(input.key).fileName().startsWith(QLatin1Char('p'));
        return QList<float>({ liked ? 1.0f : -1.0f }) + input.extras;
    }

    TasteFixture()
    {
        // The fake maker looks only at the key and the extras, so the photos need no image files.
        center.setVectorMaker(&TasteFixture::vectorOf);
        // Automatic learning asks for both folder mode and a set folder, so the fixture starts
        // with the two in place.
        state.setBrowseMode(BrowseMode::folder);
        state.setFolder(QStringLiteral("/fotos"));
    }

    // `picked` photos "pNN.jpg" with a colour label, `unpicked` photos "uNN.jpg" without marks,
    // interleaved.
    AppState::PhotoList folder(int picked, int unpicked, const QStringList &more = {})
    {
        AppState::PhotoList photos;
        // `folder(2, 3)` gives p00, u00, p01, u01, u02: when the shorter kind runs out, the other
        // goes on alone.
        for (int i = 0; i < std::max(picked, unpicked); ++i) {
            if (i < picked) {
                std::shared_ptr<Photo> photo
                    = shot(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), at(2 * i));
                // Colour 3 counts as picked both under the default rule of any mark and under the
                // colour rule's default.
                photo->setColorClass(ColorClass::c3);
                photos.append(photo);
            }
            if (i < unpicked)
                photos.append(
                    shot(QStringLiteral("u%1.jpg").arg(i, 2, 10, QLatin1Char('0')), at(2 * i + 1)));
        }
        // These come after the numbered photos as long as there are fewer than 250 of a kind,
        // since the last of those lies at 2 * i + 1.
        for (const QString &name : more)
            photos.append(shot(name, at(500)));
        // The state and the returned list share the same photo objects, so a test can mark a
        // photo, or read its score, through either.
        fixture.show(photos);
        return photos;
    }

    // Runs `start` and waits for the run it began, if any.
    bool run(const std::function<void()> &start)
    {
        // Connected before `start`, so that a run that already ends inside it is noticed too.
        bool finished = false;
        const QMetaObject::Connection connection = QObject::connect(
            &center, &TasteCenter::runFinished, &center, [&] { finished = true; });
        start();
        bool ok = true;
        // A refused call leaves the center idle. Waiting for a signal then would only end in a
        // timeout.
        if (center.working()) {
            ok = PreselectTest::runUntilDone([&](auto done) {
                // The connection ends with its first signal; otherwise a later run on the same
                // center would call a `done` that is long over.
                QObject::connect(
                    &center, &TasteCenter::runFinished, &center, done, Qt::SingleShotConnection);
            });
        }
        QObject::disconnect(connection);
        // True also when no run began, so a test has to look at the message, the counts or the
        // revision to know what happened.
        return ok && (finished || !center.working());
    }
};

} // namespace

TEST(TasteRuns, InputsLeaveOutVideosAndOfflinePhotosAndFollowTheRule)
{
    TasteFixture t;
    // With no numbered photos the indexes follow this list: 2 is the video and 3 the one set
    // offline below, which leaves a, b and d.
    const AppState::PhotoList photos
        = t.folder(0, 0, { "a.jpg", "b.jpg", "clip.MOV", "c.jpg", "d.jpg" });
    photos[0]->setRating(3);
    photos[1]->setColorClass(ColorClass::c5);
    photos[3]->setOffline(true);
    photos[4]->setRating(1);
    // From here on the values matter only for the extras checked at the end; the rules look at
    // stars and colours.
    photos[4]->setSharpness(4000);
    photos[4]->setFaceSharpness(1.6);
    photos[4]->setEyesClosed(true);
    photos[4]->setBurstCount(3);
    photos[4]->setBurstBest(true);
    struct Case
    {
        const char *title;
        QVariantMap settings;
        QList<bool> picked; // a, b, d
    };
    // With at least 3 stars only a (3) passes, as d has 1 and b none. A minimum of 0 has to be
    // raised to 1, or b would pass without any star.
    const std::vector<Case> cases = {
        { "any mark", {}, { true, true, true } },
        { "an unknown rule is any mark", { { "taste.rule", "todas" } }, { true, true, true } },
        { "stars, at least 1", { { "taste.rule", "stars" } }, { true, false, true } },
        { "stars, at least 3", { { "taste.rule", "stars" }, { "taste.minStars", 3 } },
            { true, false, false } },
        { "stars, 0 counts as 1", { { "taste.rule", "stars" }, { "taste.minStars", 0 } },
            { true, false, true } },
        { "colour 3 by default", { { "taste.rule", "color" } }, { false, false, false } },
        { "colour 5", { { "taste.rule", "color" }, { "taste.color", 5 } }, { false, true, false } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // The keys are removed first, so that a case without a setting meets the default and not
        // the value of the case before.
        for (const char *key : { "taste.rule", "taste.minStars", "taste.color" })
            t.fixture.preferences.remove(key);
        for (auto it = c.settings.cbegin(); it != c.settings.cend(); ++it)
            t.fixture.preferences.setValue(it.key(), it.value());
        const QList<TasteInput> inputs = TasteCenter::makeInputs(photos, t.fixture.preferences);
        // An ASSERT, because the lines below index three inputs.
        ASSERT_EQ(inputs.size(), 3);
        EXPECT_EQ(inputs[0].key, QStringLiteral("/fotos/a.jpg"));
        EXPECT_EQ(inputs[2].key, QStringLiteral("/fotos/d.jpg"));
        EXPECT_EQ(QList<bool>({ inputs[0].picked, inputs[1].picked, inputs[2].picked }), c.picked);
    }
    const QList<TasteInput> inputs = TasteCenter::makeInputs(photos, t.fixture.preferences);
    // A photo whose sharpness is unknown gets the middle value 0.5, not 0, which would call it
    // blurred; the other three are 0.
    EXPECT_EQ(inputs[0].extras, QList<float>({ 0.5f, 0, 0, 0 }));
    // The first extra is the sharpness percentage brought to the range 0 to 1. The face, eye and
    // burst values set above turn the others to 1.
    EXPECT_EQ(
        inputs[2].extras, QList<float>({ float(*photos[4]->sharpnessPercent()) / 100, 1, 1, 1 }));
}

TEST(TasteRuns, ManualLearningMessages)
{
    TasteFixture t;
    // The revision moves only when something was learned: it stays at 0 for the refused folder and
    // is 1 after the first saved one.
    QSignalSpy revisions(&t.center, &TasteCenter::revisionChanged);

    t.folder(4, 100);
    ASSERT_TRUE(t.run([&] { t.center.learn(t.state.photos(), t.state, false); }));
    // Each side needs its own 5, so 100 unpicked photos do not make up for a missing picked one.
    // Nothing is stored.
    EXPECT_EQ(t.center.message(),
        QStringLiteral("Para aprender de una carpeta hacen falta al menos 5 imágenes "
                       "elegidas y 5 sin elegir (aquí hay 4 y 100)."));
    EXPECT_EQ(t.store.counts().first, 0);
    EXPECT_EQ(revisions.count(), 0);

    t.folder(10, 10);
    QList<QString> progressTitles;
    // The titles are collected during the run because the progress is gone when it ends. The
    // signal also comes for that clearing, when there is no title to read.
    QObject::connect(&t.state, &AppState::progressChanged, &t.state, [&] {
        if (t.state.progress())
            progressTitles.append(t.state.progress()->title);
    });
    ASSERT_TRUE(t.run([&] {
        t.center.learn(t.state.photos(), t.state, false);
        // Checked inside `start`, before the wait: the message and the cancel flag are there as
        // soon as `learn` returns.
        EXPECT_EQ(t.center.message(), QStringLiteral("Aprendiendo de 20 imágenes…"));
        EXPECT_TRUE(t.state.cancelFlag());
    }));
    // The 10 and 10 pass the minimum for a folder but not the 15 and 15 for a model, so the
    // samples are kept without one.
    EXPECT_EQ(t.center.message(),
        QStringLiteral("Guardado. Aún necesita más ejemplos: al menos 15 elegidas y 15 sin "
                       "elegir (lleva 10 y 10)."));
    EXPECT_EQ(t.store.counts(), std::make_pair(qsizetype(20), qsizetype(10)));
    EXPECT_FALSE(t.state.progress());
    EXPECT_FALSE(t.state.cancelFlag());
    EXPECT_EQ(progressTitles.first(), QStringLiteral("Aprendiendo tu gusto"));
    EXPECT_EQ(revisions.count(), 1);

    // 30 samples: a model, but a hold-out of 6 cannot measure it.
    t.folder(15, 15);
    ASSERT_TRUE(t.run([&] { t.center.learn(t.state.photos(), t.state, false); }));
    // The total is 30, not 50: the 20 photos from before have the same paths, and their samples
    // are replaced, not added.
    EXPECT_EQ(t.center.message(),
        QStringLiteral("Aprendido de 30 imágenes. En total, 30 imágenes "
                       "(15 elegidas)."));
    ASSERT_TRUE(t.store.model());

    // 60: measured on the hold-out, and told.
    t.folder(30, 30);
    ASSERT_TRUE(t.run([&] { t.center.learn(t.state.photos(), t.state, false); }));
    ASSERT_TRUE(t.store.model()->accuracy);
    // Marks and names agree in this folder, so the two kinds lie apart at +1 and -1 and the
    // hold-out is predicted without a mistake.
    EXPECT_EQ(t.center.message(),
        QStringLiteral("Aprendido de 60 imágenes. En total, 60 imágenes "
                       "(30 elegidas) · acierta 100 %."));
    EXPECT_TRUE(QFile::exists(t.store.modelPath()));
}

TEST(TasteRuns, AnotherOperationOrARunningRunRefusesSilently)
{
    TasteFixture t;
    t.folder(10, 10);
    t.state.setProgress(OpProgress { QStringLiteral("Otra"), 0, 1 });
    // Called directly and not through `run()`, as neither call may begin anything: the message
    // stays empty and the other operation keeps its progress.
    t.center.learn(t.state.photos(), t.state, false);
    t.center.score(t.state.photos(), t.state);
    EXPECT_FALSE(t.center.working());
    EXPECT_TRUE(t.center.message().isEmpty());
    EXPECT_EQ(t.state.progress()->title, QStringLiteral("Otra"));
}

TEST(TasteRuns, AutomaticLearningConditionsAndSignature)
{
    TasteFixture t;
    QList<QString> toasts;
    // The signal can also mean that a toast went away, hence the check before reading it.
    QObject::connect(&t.state, &AppState::toastChanged, &t.state, [&] {
        if (t.state.toast())
            toasts.append(t.state.toast()->message);
    });
    // Tells from the revision whether `autoLearn` stored anything; a refusal leaves the number as
    // it was.
    const auto learnt = [&t] {
        const int before = t.center.revision();
        EXPECT_TRUE(t.run([&t] { t.center.autoLearn(t.state); }));
        return t.center.revision() != before;
    };

    // Each of the three folders misses one condition only: 5 + 14 is one short of 20 photos, the
    // next has 4 picked and the last 4 unpicked.
    t.folder(5, 14); // 19 photos
    EXPECT_FALSE(learnt());
    t.folder(4, 16);
    EXPECT_FALSE(learnt());
    t.folder(16, 4);
    EXPECT_FALSE(learnt());
    // Manual learning explains a refusal; the automatic one stays silent.
    EXPECT_TRUE(t.center.message().isEmpty());

    // Exactly the minimum, 5 picked among 20. From here each refusal is due to the one setting
    // changed just before it, which is put back before the next.
    t.folder(5, 15);
    t.fixture.preferences.setValue(QStringLiteral("taste.autoLearn"), false);
    EXPECT_FALSE(learnt());
    t.fixture.preferences.setValue(QStringLiteral("taste.autoLearn"), true);
    t.state.setBrowseMode(BrowseMode::tree);
    EXPECT_FALSE(learnt());
    t.state.setBrowseMode(BrowseMode::folder);
    t.state.setFolder(std::nullopt);
    EXPECT_FALSE(learnt());
    t.state.setFolder(QStringLiteral("/fotos"));

    // Another operation's progress is left alone: automatic learning has none of its own.
    t.state.setProgress(OpProgress { QStringLiteral("Otra"), 0, 1 });
    // The same progress makes a manual `learn` refuse.
    EXPECT_TRUE(learnt());
    EXPECT_EQ(t.state.progress()->title, QStringLiteral("Otra"));
    EXPECT_FALSE(t.state.cancelFlag());
    t.state.setProgress(std::nullopt);
    // One toast only, so none of the refusals above showed any.
    EXPECT_EQ(toasts, QStringList({ "Kavlo ha aprendido de tu selección en la carpeta anterior" }));
    EXPECT_EQ(t.store.counts(), std::make_pair(qsizetype(20), qsizetype(5)));

    // The same selection and rule: not again. One more picked photo, or another rule: again.
    EXPECT_FALSE(learnt());
    // Index 1 is u00.jpg in the interleaved list; its stars raise the picked photos from 5 to 6.
    t.state.photos().at(1)->setRating(2);
    EXPECT_TRUE(learnt());
    EXPECT_FALSE(learnt());
    // Stars do not count under the colour rule, so u00.jpg drops out again and the five photos
    // with colour 3 remain.
    t.fixture.preferences.setValue(QStringLiteral("taste.rule"), QStringLiteral("color"));
    EXPECT_TRUE(learnt());
    // One toast for each of the three runs that learned.
    EXPECT_EQ(toasts.size(), 3);
}

TEST(TasteRuns, ScoringMessagesScoresAndSort)
{
    TasteFixture t;
    t.folder(20, 20);
    // No run begins without a model, but the message says why, and no photo gets a score.
    ASSERT_TRUE(t.run([&] { t.center.score(t.state.photos(), t.state); }));
    EXPECT_EQ(t.center.message(),
        QStringLiteral("Primero tiene que aprender de alguna carpeta tuya ya marcada."));
    for (const std::shared_ptr<Photo> &photo : t.state.photos())
        EXPECT_FALSE(photo->tasteScore());

    ASSERT_TRUE(t.run([&] { t.center.learn(t.state.photos(), t.state, false); }));
    ASSERT_TRUE(t.store.model());

    // A folder of videos only: nothing at all.
    const QString before = t.center.message();
    t.fixture.show({ shot(QStringLiteral("a.mov"), at(0)), shot(QStringLiteral("b.mp4"), at(1)) });
    ASSERT_TRUE(t.run([&] { t.center.score(t.state.photos(), t.state); }));
    // The old message staying in place shows that a folder with nothing to score is passed over
    // without a word, unlike a missing model.
    EXPECT_EQ(t.center.message(), before);
    EXPECT_FALSE(t.state.progress());

    // Kept in the order of creation, since the state's own list is sorted anew when the scores
    // arrive.
    const AppState::PhotoList photos = t.folder(3, 3);
    // Set before scoring, so that the run itself has to bring the list into order.
    t.state.setSort(SortKey::taste, false);
    ASSERT_TRUE(t.run([&] {
        t.center.score(t.state.photos(), t.state);
        EXPECT_EQ(t.center.message(), QStringLiteral("Puntuando 6 imágenes…"));
        EXPECT_EQ(t.state.progress()->title, QStringLiteral("Puntuando con tu gusto"));
    }));
    qint64 sum = 0;
    for (const std::shared_ptr<Photo> &photo : photos) {
        ASSERT_TRUE(photo->tasteScore());
        const bool liked = photo->name().startsWith(QLatin1Char('p'));
        // 50 is the dividing line: photos like the picked ones lie above it, the others at 50 or
        // below.
        EXPECT_EQ(*photo->tasteScore() > 50, liked) << photo->name().toStdString();
        sum += *photo->tasteScore();
    }
    // The mean is cut to a whole number, not rounded: a sum of 305 over 6 photos gives 50.
    EXPECT_EQ(t.center.message(), QStringLiteral("6 imágenes puntuadas (media %1).").arg(sum / 6));
    EXPECT_FALSE(t.state.progress());
    // Sorted by taste, best first.
    const QStringList sorted = namesOf(t.state.photos());
    // Photos of one kind have equal vectors and so equal scores, which is why only the two ends
    // are checked.
    EXPECT_TRUE(sorted.first().startsWith(QLatin1Char('p')));
    EXPECT_TRUE(sorted.last().startsWith(QLatin1Char('u')));

    // Forgetting leaves the scores as they are.
    t.center.forget();
    // The samples go from memory and from the disk, while the scores belong to the photos.
    EXPECT_EQ(t.center.message(), QStringLiteral("Kavlo ha olvidado todo lo aprendido."));
    EXPECT_EQ(t.store.counts().first, 0);
    EXPECT_FALSE(QFile::exists(t.store.samplesPath()));
    for (const std::shared_ptr<Photo> &photo : photos)
        EXPECT_TRUE(photo->tasteScore());
}

TEST(TasteRuns, ScoringMeanCountsOnlyTheScoresItGave)
{
    TasteFixture t;
    t.folder(20, 20);
    ASSERT_TRUE(t.run([&] { t.center.learn(t.state.photos(), t.state, false); }));
    ASSERT_TRUE(t.store.model());

    // "x.jpg" was scored before and gives no vector now: it keeps its old score, and the
    // message's mean is that of the six photos this run scored.
    const AppState::PhotoList photos = t.folder(3, 3, { QStringLiteral("x.jpg") });
    // `folder()` appends the extra names after the numbered photos, so x.jpg is the last.
    const std::shared_ptr<Photo> unread = photos.last();
    unread->setTasteScore(100);
    // Replaced only after learning, so the model is trained with the plain maker. Returning
    // nothing stands for a photo that cannot be read.
    t.center.setVectorMaker([](const TasteInput &input) -> std::optional<QList<float>> {
        if (QFileInfo(input.key).fileName() == QLatin1String("x.jpg"))
            return std::nullopt;
        return TasteFixture::vectorOf(input);
    });
    ASSERT_TRUE(t.run([&] { t.center.score(t.state.photos(), t.state); }));
    qint64 sum = 0;
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (photo == unread)
            continue;
        ASSERT_TRUE(photo->tasteScore());
        sum += *photo->tasteScore();
    }
    EXPECT_EQ(unread->tasteScore(), std::optional<int>(100));
    // Divided by 6 and not by the 7 photos shown; the old 100 would otherwise pull the mean up.
    EXPECT_EQ(t.center.message(), QStringLiteral("6 imágenes puntuadas (media %1).").arg(sum / 6));
}

TEST(TasteRuns, MessagesCountOneImageInTheSingular)
{
    TasteFixture t;
    // The fewest samples that still give a model, which the scoring further down needs.
    t.folder(15, 15);
    ASSERT_TRUE(t.run([&] { t.center.learn(t.state.photos(), t.state, false); }));
    ASSERT_TRUE(t.store.model());

    // Another folder where only one photo gives a vector.
    AppState::PhotoList photos;
    // Five of each kind, just enough for the folder to be accepted. That count is taken from the
    // marks, before it is known that only one photo gives a vector.
    for (int i = 0; i < 5; ++i) {
        photos.append(shot(QStringLiteral("/otra/p%1.jpg").arg(i), at(2 * i)));
        photos.last()->setRating(1);
        photos.append(shot(QStringLiteral("/otra/u%1.jpg").arg(i), at(2 * i + 1)));
    }
    t.fixture.show(photos);
    t.center.setVectorMaker([](const TasteInput &input) -> std::optional<QList<float>> {
        if (input.key != QLatin1String("/otra/p0.jpg"))
            return std::nullopt;
        return TasteFixture::vectorOf(input);
    });
    ASSERT_TRUE(t.run([&] { t.center.learn(t.state.photos(), t.state, false); }));
    // The path under "/otra" is new to the store, so the sample is added: 30 + 1 in total and 15 +
    // 1 picked.
    EXPECT_EQ(t.center.message(),
        QStringLiteral("Aprendido de 1 imagen. En total, 31 imágenes (16 elegidas)."));

    // p0.jpg, the one photo for which the maker still in place gives a vector.
    const std::shared_ptr<Photo> alone = photos.first();
    t.fixture.show({ alone });
    ASSERT_TRUE(t.run([&] {
        t.center.score(t.state.photos(), t.state);
        EXPECT_EQ(t.center.message(), QStringLiteral("Puntuando 1 imagen…"));
    }));
    ASSERT_TRUE(alone->tasteScore());
    // With a single photo the mean is its own score.
    EXPECT_EQ(t.center.message(),
        QStringLiteral("1 imagen puntuada (media %1).").arg(*alone->tasteScore()));
}

TEST(TasteRuns, CancelledRunsChangeNothing)
{
    TasteFixture t;
    t.folder(20, 20);
    // The vectors wait for the cancel, which the run could otherwise finish before.
    const auto cancelled = std::make_shared<QSemaphore>();
    t.center.setVectorMaker([cancelled](const TasteInput &input) {
        // Each call hands the permit straight back, so a single release lets every waiting call
        // through, however many threads make them.
        cancelled->acquire();
        cancelled->release();
        return TasteFixture::vectorOf(input);
    });
    ASSERT_TRUE(t.run([&] {
        t.center.learn(t.state.photos(), t.state, false);
        // The flag has to be set before the release; the other way round the vectors could all be
        // made before the run sees the cancel.
        t.state.cancelFlag()->setCancelled(true);
        cancelled->release();
    }));
    EXPECT_EQ(t.center.message(), QStringLiteral("Cancelado"));
    // Cancelling keeps no part of the work: no samples, no model and no file.
    EXPECT_EQ(t.store.counts().first, 0);
    EXPECT_FALSE(t.store.model());
    EXPECT_FALSE(t.state.progress());
    EXPECT_FALSE(t.state.cancelFlag());
    EXPECT_FALSE(QFile::exists(t.store.samplesPath()));

    // The permit from the first release is still there, so the same maker no longer waits.
    ASSERT_TRUE(t.run([&] { t.center.learn(t.state.photos(), t.state, false); }));
    ASSERT_TRUE(t.store.model());
    ASSERT_TRUE(t.run([&] {
        t.center.score(t.state.photos(), t.state);
        // Set right after `score` returns, before the test waits for the end, so no scores have
        // reached the photos yet.
        t.state.cancelFlag()->setCancelled(true);
    }));
    EXPECT_EQ(t.center.message(), QStringLiteral("Cancelado"));
    // Either all photos are scored or none: the cancelled run leaves no partial scores behind.
    for (const std::shared_ptr<Photo> &photo : t.state.photos())
        EXPECT_FALSE(photo->tasteScore());
}
