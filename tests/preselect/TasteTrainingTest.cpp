// Taste training on synthetic data: the class minimums, the rows kept, the hold-out, the
// standardisation, the fit and the score; and the parallel pass that makes the vectors.

#include "preselect/TasteTraining.h"

#include "model/CancelFlag.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace {

using Samples = QList<std::pair<bool, QList<float>>>;

// Picked samples lie around +1 on the first feature, unpicked around -1; the second feature is
// noise and the third is the same everywhere.
Samples separable(int picked, int unpicked, quint32 seed = 7)
{
    // The fixed seed gives the same samples on every run, so the thresholds tested below cannot
    // pass or fail by chance.
    QRandomGenerator random(seed);
    // Noise stays within 0.2 of zero, so picked samples have a first feature of about 0.8 to 1.2
    // and unpicked ones -1.2 to -0.8: the classes never overlap.
    const auto noise = [&random] { return float(random.generateDouble() - 0.5) * 0.4f; };
    Samples samples;
    // The classes alternate until the smaller one runs out, then the rest of the larger follows: 2
    // picked and 3 unpicked give picked, unpicked, picked, unpicked, unpicked. The hold-out test
    // relies on this order.
    for (int i = 0; i < std::max(picked, unpicked); ++i) {
        if (i < picked)
            samples.append({ true, { 1.0f + noise(), noise(), 3.0f } });
        if (i < unpicked)
            samples.append({ false, { -1.0f + noise(), noise(), 3.0f } });
    }
    return samples;
}

float sigmoid(float x)
{
    return 1.0f / (1.0f + std::exp(-x));
}

} // namespace

TEST(TasteTraining, NeedsFifteenOfEachClass)
{
    struct Case
    {
        int picked;
        int unpicked;
        bool model;
    };
    // The minimum holds for each class by itself, not for the total: 14 and 500 make 514 samples
    // and still no model.
    for (const Case c : { Case { 15, 15, true }, Case { 14, 500, false }, Case { 500, 14, false },
             Case { 0, 0, false } }) {
        SCOPED_TRACE(testing::Message() << c.picked << " and " << c.unpicked);
        const std::optional<TasteModel> model
            = TasteTraining::learnModel(separable(c.picked, c.unpicked));
        EXPECT_EQ(model.has_value(), c.model);
        if (model) {
            EXPECT_EQ(model->samples, c.picked + c.unpicked);
            EXPECT_EQ(model->picked, c.picked);
        }
    }
}

TEST(TasteTraining, KeepsOnlyRowsOfTheFirstSamplesLength)
{
    Samples samples = separable(20, 20);
    // An odd first sample: only the samples of its length count, too few of them.
    Samples odd = samples;
    // The two-element sample sets the length, so the 40 samples of three elements drop out and one
    // picked row remains, well below fifteen of each class.
    odd.prepend({ true, { 1.0f, 2.0f } });
    EXPECT_FALSE(TasteTraining::learnModel(odd));
    // Odd samples later on are left out.
    Samples later = samples;
    // One sample is too short and one too long, one in each class: of 42 samples the 40 of the
    // first one's length count.
    later.append({ true, { 1.0f } });
    later.append({ false, { 1.0f, 2.0f, 3.0f, 4.0f } });
    const std::optional<TasteModel> model = TasteTraining::learnModel(later);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->samples, 40);
    EXPECT_EQ(model->w.size(), 3);
}

TEST(TasteTraining, HoldsOutEveryFifthRowWhenItHoldsFiveOfEachClass)
{
    struct Case
    {
        int rows;
        bool measured;
    };
    // The samples alternate picked and unpicked, so the hold-out rows 0, 5, 10… alternate too:
    // 30 rows hold out 6 (3 of each), 45 hold out 9, 46 hold out 10 (5 of each).
    for (const Case c :
        { Case { 30, false }, Case { 45, false }, Case { 46, true }, Case { 100, true } }) {
        SCOPED_TRACE(c.rows);
        // Cutting the alternating list keeps the classes even: 46 rows are 23 of each. All the
        // cases have at least fifteen of each, so a model exists even where no accuracy is
        // measured.
        Samples samples = separable(c.rows, c.rows).mid(0, c.rows);
        const std::optional<TasteModel> model = TasteTraining::learnModel(samples);
        ASSERT_TRUE(model);
        // With 45 rows the hold-out is rows 0 to 40 in steps of five: 5 picked and 4 unpicked, one
        // short. Row 45, the last of 46, is unpicked and completes the five.
        EXPECT_EQ(model->accuracy.has_value(), c.measured);
        if (model->accuracy) {
            // The classes lie far apart on the first feature, so each held-out row must be judged
            // correctly.
            EXPECT_DOUBLE_EQ(*model->accuracy, 1.0);
        }
    }
}

TEST(TasteTraining, StandardisesAndLearnsTheDirectionOfTaste)
{
    const Samples samples = separable(40, 60);
    // The 987 milliseconds are there to be dropped: the model's date is expected in whole seconds.
    const QDateTime now(QDate(2026, 12, 14), QTime(10, 0, 1, 987), Qt::UTC);
    const std::optional<TasteModel> model = TasteTraining::learnModel(samples, now);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->date, QDateTime(QDate(2026, 12, 14), QTime(10, 0, 1), Qt::UTC));

    // Population mean and deviation, in single precision.
    double sum = 0;
    // The expected values are summed in double; the tolerance of 1e-5 leaves room for the model's
    // single precision.
    for (const auto &sample : samples)
        sum += sample.second[0];
    const double mean = sum / samples.size();
    double squares = 0;
    for (const auto &sample : samples)
        squares += (sample.second[0] - mean) * (sample.second[0] - mean);
    EXPECT_NEAR(model->mean[0], mean, 1e-5);
    // The divisor is the number of samples, not one less. With 40 samples near 1 and 60 near -1,
    // the mean is about -0.2 and the deviation about 0.98.
    EXPECT_NEAR(model->std[0], std::sqrt(squares / samples.size()), 1e-5);
    // A feature that never changes: deviation 0.0001.
    EXPECT_FLOAT_EQ(model->mean[2], 3.0f);
    // The third feature's true deviation is zero, which could not serve as a divisor when a vector
    // is standardised; the minimum takes its place.
    EXPECT_FLOAT_EQ(model->std[2], TasteModel::minimumStd);

    EXPECT_GT(model->w[0], 1.0f);
    // The second feature is noise that says nothing about the class, so its weight must stay small
    // beside the first one's.
    EXPECT_LT(std::abs(model->w[1]), model->w[0] / 4);
    EXPECT_GT(*model->score({ 1.0f, 0.0f, 3.0f }), 75);
    EXPECT_LT(*model->score({ -1.0f, 0.0f, 3.0f }), 25);
    // At the mean every standardised feature is zero, so the weights drop out and the bias alone
    // decides the score.
    EXPECT_EQ(*model->score(model->mean), int(std::round(100 * sigmoid(model->b))));
}

TEST(TasteTraining, ClassWeightsBalanceAFewPickedAmongMany)
{
    // 15 picked among 300: unweighted, the bias would drown them.
    const std::optional<TasteModel> model = TasteTraining::learnModel(separable(15, 300, 11));
    ASSERT_TRUE(model);
    // The mean lies near -0.9 here, so +1 is over four deviations above it and -1 only about 0.2
    // below. The 50 mark has to fall between the two.
    EXPECT_GT(*model->score({ 1.0f, 0.0f, 3.0f }), 50);
    EXPECT_LT(*model->score({ -1.0f, 0.0f, 3.0f }), 50);
    EXPECT_LT(model->b, 0.5f);
}

TEST(TasteTraining, TrainLogisticNeedsBothClassesAmongItsRows)
{
    // Four rows of one feature each, in one flat array; the last argument lists the indexes of the
    // rows to train on.
    const std::vector<float> x = { 1, -1, 2, -2 };
    const std::vector<float> y = { 1, 0, 1, 0 };
    EXPECT_FALSE(TasteTraining::trainLogistic(x, 1, y, {}));
    // Rows 0 and 2 are both picked, so there is nothing to tell them from.
    EXPECT_FALSE(TasteTraining::trainLogistic(x, 1, y, { 0, 2 }));
    const std::optional<TasteTraining::Fit> fit
        = TasteTraining::trainLogistic(x, 1, y, { 0, 1, 2, 3 });
    ASSERT_TRUE(fit);
    EXPECT_GT(fit->w[0], 0.5f);
    // Each value has its mirror image with the opposite label, so the best dividing line runs
    // through zero and the bias stays near it.
    EXPECT_NEAR(fit->b, 0.0f, 1e-3f);
}

TEST(TasteTraining, ScoresRoundHalfAwayFromZeroWithinZeroToHundred)
{
    TasteModel model;
    // Round numbers make the sum easy to follow: { 1, 3 } standardises to (1 - 0.5) / 0.5 = 1 and
    // (3 - 1) / 2 = 1, and 2 - 1 + 0 gives σ(1), a score of 73.
    model.w = { 2.0f, -1.0f };
    model.mean = { 0.5f, 1.0f };
    model.std = { 0.5f, 2.0f };
    // The inverse of the sigmoid: used as the bias, it gives the mean vector exactly the wanted
    // probability, such as about 5.52 for 0.996.
    const auto logit = [](double p) { return float(std::log(p / (1 - p))); };
    struct Case
    {
        const char *title;
        float b;
        QList<float> vector;
        std::optional<int> score;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        { "the mean scores 100 σ(b)", 0.0f, { 0.5f, 1.0f }, 50 },
        { "σ(1) is 73.1", 1.0f, { 0.5f, 1.0f }, 73 },
        { "99.6 rounds up", logit(0.996), { 0.5f, 1.0f }, 100 },
        { "0.4 rounds down", logit(0.004), { 0.5f, 1.0f }, 0 },
        { "a probability of nearly 1 never passes 100", 60.0f, { 0.5f, 1.0f }, 100 },
        { "nearly 0", -60.0f, { 0.5f, 1.0f }, 0 },
        { "one step on each feature", 0.0f, { 1.0f, 3.0f }, int(std::round(100 * sigmoid(1.0f))) },
        { "a vector one element short", 0.0f, { 0.5f }, std::nullopt },
        { "a vector one element long", 0.0f, { 0.5f, 1.0f, 0.0f }, std::nullopt },
        { "a value that is not a number", 0.0f, { nan, 1.0f }, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        model.b = c.b;
        EXPECT_EQ(model.score(c.vector), c.score);
    }
}

TEST(TasteTraining, ComputeVectorsReusesPrintsWithFreshExtras)
{
    const QList<float> extras = { 0.9f, 1, 0, 1 };
    const QList<TasteInput> inputs = {
        { "/f/known.jpg", "/f/known.jpg", false, true, extras },
        { "/f/short.jpg", "/f/short.jpg", false, false, extras },
        { "/f/new.jpg", "/f/new.jpg", false, false, extras },
        { "/f/none.jpg", "/f/none.jpg", false, false, extras },
    };
    const TasteTraining::Lookup lookup = [](const QString &key) -> std::optional<QList<float>> {
        // Two print values followed by four old extras; the result must keep 7 and 8 and carry the
        // input's extras instead of the old ones.
        if (key == QLatin1String("/f/known.jpg"))
            return QList<float>({ 7, 8, 0.1f, 0, 1, 0 });
        // Only four elements, no more than the extras alone: this vector is expected back
        // unchanged, and not made anew.
        if (key == QLatin1String("/f/short.jpg"))
            return QList<float>({ 7, 8, 9, 10 });
        return std::nullopt;
    };
    // Atomic because the maker may run on several threads at once.
    std::atomic<int> made { 0 };
    const TasteTraining::VectorMaker make
        = [&made](const TasteInput &input) -> std::optional<QList<float>> {
        ++made;
        if (input.key == QLatin1String("/f/none.jpg"))
            return std::nullopt;
        return QList<float>({ 5 }) + input.extras;
    };
    CancelFlag cancel;
    const QHash<QString, QList<float>> vectors
        = TasteTraining::computeVectors(inputs, lookup, cancel, {}, make);
    EXPECT_EQ(vectors.size(), 3);
    EXPECT_EQ(vectors.value("/f/known.jpg"), QList<float>({ 7, 8, 0.9f, 1, 0, 1 }));
    EXPECT_EQ(vectors.value("/f/short.jpg"), QList<float>({ 7, 8, 9, 10 }));
    EXPECT_EQ(vectors.value("/f/new.jpg"), QList<float>({ 5, 0.9f, 1, 0, 1 }));
    EXPECT_FALSE(vectors.contains("/f/none.jpg"));
    // Only the two inputs the lookup does not know reach the maker; the failed one counts as a
    // call but leaves no entry.
    EXPECT_EQ(made.load(), 2);
}

TEST(TasteTraining, ComputeVectorsReportsEveryEighthAndTheLastAndStopsWhenCancelled)
{
    QList<TasteInput> inputs;
    for (int i = 0; i < 20; ++i)
        inputs.append({ QStringLiteral("/f/%1.jpg").arg(i), {}, false, false, { 0, 0, 0, 0 } });
    const TasteTraining::VectorMaker make = [](const TasteInput &input) {
        return std::optional<QList<float>>(QList<float>({ 1 }) + input.extras);
    };
    std::mutex mutex;
    QList<int> reported;
    const auto progress = [&](int done) {
        // Progress may be reported from several workers at once, and the list is not safe to
        // append to without the lock.
        const std::lock_guard lock(mutex);
        reported.append(done);
    };
    CancelFlag cancel;
    EXPECT_EQ(TasteTraining::computeVectors(inputs, {}, cancel, progress, make).size(), 20);
    // Workers may report in any order; only the set of counts is fixed: every eighth, and 20
    // because it is the last.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, QList<int>({ 8, 16, 20 }));

    // Raised while the pass runs: the inputs not yet begun get nothing and report nothing.
    reported.clear();
    std::atomic<int> begun { 0 };
    const TasteTraining::VectorMaker cancelling = [&](const TasteInput &input) {
        // The third call raises the flag but still returns its vector: an input once begun is
        // finished, which is why the vectors match the count of calls.
        if (++begun == 3)
            cancel.setCancelled(true);
        return make(input);
    };
    QThreadPool one;
    one.setMaxThreadCount(1);
    const QHash<QString, QList<float>> some
        = TasteTraining::computeVectors(inputs, {}, cancel, progress, cancelling, &one);
    // Only the inputs begun before the flag rose (the third, and one a second worker had begun)
    // have vectors.
    EXPECT_EQ(some.size(), begun.load());
    EXPECT_LE(begun.load(), 4);
    // At most four inputs finish, short of the eighth that would bring the first report.
    EXPECT_TRUE(reported.isEmpty());
}
