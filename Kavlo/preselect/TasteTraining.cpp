/*
 * Computes feature vectors for photos in parallel and fits the taste model to the collected
 * samples. Each vector made here is the image print followed by the extras, and computeVectors
 * relies on that order to refresh the extras of a stored vector. learnModel standardises the
 * samples, measures accuracy with a trial fit on about four fifths of them, then fits again on
 * all. Both fits use trainLogistic, which starts from zero and uses no random numbers, so it does
 * not depend on a seed.
 */
#include "preselect/TasteTraining.h"

#include "model/CancelFlag.h"
#include "model/Photo.h"
#include "preselect/PreviewPrint.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <cmath>
#include <mutex>
#include <numeric>

namespace {

constexpr int kProgressEvery = 8;
// Settings of the Adam updates in trainLogistic: kL2 scales the pull of the weights towards zero,
// the two betas set how slowly the running averages change, and kEpsilon keeps the divisor above
// zero.
constexpr float kLearningRate = 0.01f;
constexpr float kL2 = 0.02f;
constexpr float kBeta1 = 0.9f;
constexpr float kBeta2 = 0.999f;
constexpr float kEpsilon = 1e-8f;

// The number of finished items of a parallel pass.
class TasteCounter final
{
public:
    // Adds and reads under one lock, so each number is handed to exactly one worker and only one
    // of them sees the total.
    int increment()
    {
        const std::lock_guard lock(m_mutex);
        return ++m_n;
    }

private:
    std::mutex m_mutex;
    int m_n = 0;
};

// out (rows × 1) = a (rows × inner, row-major) · v (inner).
void multiplyMatrixVector(
    const float *a, const float *v, float *out, qsizetype rows, qsizetype inner)
{
    for (qsizetype i = 0; i < rows; ++i) {
        float sum = 0;
        const float *row = a + i * inner;
        for (qsizetype k = 0; k < inner; ++k)
            sum += row[k] * v[k];
        out[i] = sum;
    }
}

// out (1 × columns) = r (1 × rows) · a (rows × columns, row-major).
void multiplyVectorMatrix(
    const float *r, const float *a, float *out, qsizetype rows, qsizetype columns)
{
    // The loop below adds into out, and the caller reuses the same buffer at each step, so it must
    // be cleared first.
    std::fill(out, out + columns, 0.0f);
    for (qsizetype i = 0; i < rows; ++i) {
        const float factor = r[i];
        const float *row = a + i * columns;
        for (qsizetype j = 0; j < columns; ++j)
            out[j] += factor * row[j];
    }
}

} // namespace

namespace TasteTraining {

// The order and number of these values are part of the model's feature order; changing them makes
// stored vectors and models mismatch. Sharpness of 80 per cent becomes 0.8, and an unknown one
// takes the middle value 0.5.
QList<float> extras(const Photo &photo)
{
    const std::optional<int> percent = photo.sharpnessPercent();
    return {
        percent ? float(*percent) / 100.0f : 0.5f,
        photo.faceSharpness() ? 1.0f : 0.0f,
        photo.eyesClosed() ? 1.0f : 0.0f,
        photo.burstCount() > 0 && photo.isBurstBest() ? 1.0f : 0.0f,
    };
}

std::optional<QList<float>> featureVector(const TasteInput &input)
{
    const std::optional<FeaturePrint> print = previewPrint(input.previewURL, input.isRaw);
    if (!print || print->elements.empty())
        return std::nullopt;
    QList<float> vector(print->elements.cbegin(), print->elements.cend());
    vector.append(input.extras);
    return vector;
}

QHash<QString, QList<float>> computeVectors(const QList<TasteInput> &inputs, const Lookup &lookup,
    const CancelFlag &cancel, const std::function<void(int done)> &progress,
    const VectorMaker &make, QThreadPool *pool)
{
    // One slot per input lets the workers write their results without a lock.
    std::vector<std::optional<QList<float>>> results(static_cast<size_t>(inputs.size()));
    TasteCounter counter;
    const int total = int(inputs.size());
    std::vector<int> indices(results.size());
    std::iota(indices.begin(), indices.end(), 0);
    QThreadPool &workers = pool ? *pool : *QThreadPool::globalInstance();
    // Blocks until the pass is over, which keeps the captured references valid. lookup, make and
    // progress may be called from several threads at once, so they must allow for that.
    QtConcurrent::blockingMap(&workers, indices, [&](int i) {
        // Inputs not yet started at cancellation are skipped and not counted, so progress may
        // never reach the total; vectors already finished are still returned.
        if (cancel.cancelled())
            return;
        const TasteInput &input = inputs.at(i);
        std::optional<QList<float>> vector = lookup ? lookup(input.key) : std::nullopt;
        // With 10 stored values and 4 extras, the first 6 are kept and the 4 current extras
        // replace the rest.
        if (vector && vector->size() > input.extras.size()) {
            // The print part is reused; the extras are always the photo's current ones.
            vector->resize(vector->size() - input.extras.size());
            vector->append(input.extras);
        } else if (!vector) {
            vector = make ? make(input) : featureVector(input);
        }
        results[size_t(i)] = std::move(vector);
        const int done = counter.increment();
        // For 20 inputs this reports 8, 16 and 20. The call is outside the counter's lock, so
        // reports can arrive out of order.
        if (progress && (done == total || done % kProgressEvery == 0))
            progress(done);
    });
    // Inputs without a vector are simply absent from the result; for a repeated key the later
    // input wins.
    QHash<QString, QList<float>> vectors;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (results[size_t(i)])
            vectors.insert(inputs.at(i).key, *results[size_t(i)]);
    }
    return vectors;
}

// Fits weights and bias to the chosen rows of x, which holds d values per row, with labels of 0 or
// 1 in y. Each step uses all chosen rows. None when there are no rows or they hold one class only,
// as the class weights would then divide by zero.
std::optional<Fit> trainLogistic(const std::vector<float> &x, qsizetype d,
    const std::vector<float> &y, const QList<qsizetype> &rows)
{
    const qsizetype m = rows.size();
    if (m == 0 || d <= 0)
        return std::nullopt;
    // The chosen rows are copied side by side because the matrix products expect one unbroken
    // block.
    std::vector<float> xb(static_cast<size_t>(m * d));
    std::vector<float> yb(static_cast<size_t>(m));
    for (qsizetype i = 0; i < m; ++i) {
        const qsizetype row = rows.at(i);
        std::copy_n(x.begin() + row * d, d, xb.begin() + i * d);
        yb[size_t(i)] = y[size_t(row)];
    }
    const qsizetype pb = std::count_if(yb.cbegin(), yb.cend(), [](float v) { return v > 0.5f; });
    const qsizetype nb = m - pb;
    if (pb == 0 || nb == 0)
        return std::nullopt;

    // k1 and k2 as single-precision differences: 0.100000024 and 0.0009999871.
    const float k1 = 1.0f - kBeta1;
    const float k2 = 1.0f - kBeta2;
    const float mf = float(m);
    Fit fit;
    fit.w.assign(size_t(d), 0.0f);
    std::vector<float> mw(size_t(d), 0.0f);
    std::vector<float> vw(size_t(d), 0.0f);
    float mb = 0;
    float vb = 0;
    std::vector<float> z(static_cast<size_t>(m));
    std::vector<float> r(static_cast<size_t>(m));
    std::vector<float> g(static_cast<size_t>(d));
    // Counts from 1: at t = 0 the corrections c1 and c2 would be zero and are divided by.
    for (int t = 1; t <= steps; ++t) {
        multiplyMatrixVector(xb.data(), fit.w.data(), z.data(), m, d);
        float gb = 0;
        for (qsizetype i = 0; i < m; ++i) {
            const float p = 1.0f / (1.0f + std::exp(-(z[size_t(i)] + fit.b)));
            const float c = yb[size_t(i)] > 0.5f ? float(pb) : float(nb);
            // Weighs both classes equally however many rows each has. With 20 picked of 100, a
            // picked row weighs 100 / 40 = 2.5 and another 100 / 160 = 0.625, so each class totals
            // 50.
            r[size_t(i)] = (p - yb[size_t(i)]) * (mf / (2.0f * c)) / mf;
            gb += r[size_t(i)];
        }
        multiplyVectorMatrix(r.data(), xb.data(), g.data(), m, d);
        // The running averages start at zero and are too small at first; dividing by these undoes
        // that. At t = 1, c1 is about 0.1, so mw / c1 is the gradient itself and the step is about
        // kLearningRate.
        const float c1 = 1.0f - std::pow(kBeta1, float(t));
        const float c2 = 1.0f - std::pow(kBeta2, float(t));
        for (qsizetype j = 0; j < d; ++j) {
            const size_t k = size_t(j);
            const float gj = g[k] + kL2 * fit.w[k];
            mw[k] = kBeta1 * mw[k] + k1 * gj;
            vw[k] = kBeta2 * vw[k] + k2 * gj * gj;
            fit.w[k]
                = fit.w[k] + (mw[k] / c1) * (-kLearningRate) / (std::sqrt(vw[k] / c2) + kEpsilon);
        }
        // The bias follows the same update without the kL2 term, so it is free to settle wherever
        // the data puts it.
        mb = kBeta1 * mb + k1 * gb;
        vb = kBeta2 * vb + k2 * gb * gb;
        fit.b = fit.b + (mb / c1) * (-kLearningRate) / (std::sqrt(vb / c2) + kEpsilon);
    }
    return fit;
}

std::optional<TasteModel> learnModel(
    const QList<std::pair<bool, QList<float>>> &samples, const QDateTime &now)
{
    if (samples.isEmpty())
        return std::nullopt;
    // The first sample decides the feature count. Samples of another length are left out, and the
    // counts below cover only the rest.
    const qsizetype d = samples.first().second.size();
    if (d == 0)
        return std::nullopt;
    // Points into the caller's list to avoid copying the vectors; the list must stay unchanged
    // during the call.
    QList<const std::pair<bool, QList<float>> *> rows;
    for (const auto &sample : samples) {
        if (sample.second.size() == d)
            rows.append(&sample);
    }
    const qsizetype n = rows.size();
    const qsizetype picked
        = std::count_if(rows.cbegin(), rows.cend(), [](const auto *row) { return row->first; });
    if (picked < minimumPerClass || n - picked < minimumPerClass)
        return std::nullopt;

    QList<float> mean(d, 0.0f);
    QList<float> deviation(d, 0.0f);
    for (qsizetype j = 0; j < d; ++j) {
        float sum = 0;
        for (const auto *row : std::as_const(rows))
            sum += row->second.at(j);
        mean[j] = sum / float(n);
        float squares = 0;
        for (const auto *row : std::as_const(rows)) {
            const float difference = row->second.at(j) - mean[j];
            squares += difference * difference;
        }
        // A feature with the same value in all rows has deviation 0; the floor avoids dividing by
        // zero and meets the minimum that TasteModel::fromJson demands. For the values 1 and 3 the
        // mean is 2 and the deviation 1, which standardises them to -1 and 1.
        deviation[j] = std::max(std::sqrt(squares / float(n)), TasteModel::minimumStd);
    }
    std::vector<float> x(static_cast<size_t>(n * d));
    std::vector<float> y(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = 0; j < d; ++j)
            x[size_t(i * d + j)] = (rows.at(i)->second.at(j) - mean[j]) / deviation[j];
        y[size_t(i)] = rows.at(i)->first ? 1.0f : 0.0f;
    }

    QList<qsizetype> holdOut;
    QList<qsizetype> training;
    // Of 12 rows, 0, 5 and 10 are held out. The split depends on position alone, so the same
    // samples in the same order give the same accuracy.
    for (qsizetype i = 0; i < n; ++i)
        (i % 5 == 0 ? holdOut : training).append(i);
    const qsizetype heldPicked = std::count_if(
        holdOut.cbegin(), holdOut.cend(), [&y](qsizetype i) { return y[size_t(i)] > 0.5f; });
    const qsizetype heldUnpicked = holdOut.size() - heldPicked;
    std::optional<double> accuracy;
    // With fewer than five held-out rows in either class the accuracy stays none, but the model is
    // still learnt.
    if (heldPicked >= 5 && heldUnpicked >= 5) {
        if (const std::optional<Fit> trial = trainLogistic(x, d, y, training)) {
            qsizetype rightPicked = 0;
            qsizetype rightUnpicked = 0;
            for (const qsizetype i : std::as_const(holdOut)) {
                float z = trial->b;
                for (qsizetype j = 0; j < d; ++j)
                    z += trial->w[size_t(j)] * x[size_t(i * d + j)];
                // z > 0 is the same as a probability above one half; exactly 0 counts as not
                // picked.
                if (y[size_t(i)] > 0.5f)
                    rightPicked += z > 0 ? 1 : 0;
                else
                    rightUnpicked += z <= 0 ? 1 : 0;
            }
            // The mean of the two hit rates, so the larger class cannot dominate. With 8 of 10
            // picked and 30 of 40 others right it is 0.5 * (0.8 + 0.75) = 0.775.
            accuracy = 0.5
                * (double(rightPicked) / double(heldPicked)
                    + double(rightUnpicked) / double(heldUnpicked));
        }
    }

    QList<qsizetype> all(n);
    std::iota(all.begin(), all.end(), 0);
    // The returned weights come from all rows, held-out ones included; the accuracy was measured
    // on the trial fit, not on this one.
    const std::optional<Fit> fit = trainLogistic(x, d, y, all);
    if (!fit)
        return std::nullopt;
    TasteModel model;
    model.w = QList<float>(fit->w.cbegin(), fit->w.cend());
    model.b = fit->b;
    model.mean = mean;
    model.std = deviation;
    model.samples = n;
    model.picked = picked;
    model.accuracy = accuracy;
    // The file keeps whole seconds; so does the model, which then reads back equal.
    QDateTime date = now.toUTC();
    date.setTime(QTime(date.time().hour(), date.time().minute(), date.time().second()));
    model.date = date;
    return model;
}

} // namespace TasteTraining
