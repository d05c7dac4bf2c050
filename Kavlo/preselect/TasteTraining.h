#pragma once

#include "preselect/TasteModel.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CancelFlag;
class Photo;
class QThreadPool;

// One photo handed to learning or scoring: its key (the standardised path of its main file), the
// file its print is made from, whether the user picked it and its extra features.
struct TasteInput
{
    QString key;
    QString previewURL;
    bool isRaw = false;
    bool picked = false;
    QList<float> extras;

    bool operator==(const TasteInput &) const = default;
};

// The taste features of a photo and the logistic model learnt from them. A feature vector is the
// image print of the photo's preview followed by four extras from its analyses.
namespace TasteTraining {

inline constexpr int extraCount = 4;
// The least picked and unpicked samples a model is learnt from.
inline constexpr int minimumPerClass = 15;
inline constexpr int steps = 300;

// The extras: sharpness percent ÷ 100 (0.5 unmeasured), a measured face, closed eyes, the best
// frame of a burst (1 or 0). Main thread.
QList<float> extras(const Photo &photo);

// The print of the input's preview followed by its extras; none without an image or a print.
std::optional<QList<float>> featureVector(const TasteInput &input);

using Lookup = std::function<std::optional<QList<float>>(const QString &key)>;
using VectorMaker = std::function<std::optional<QList<float>>(const TasteInput &input)>;

// The vectors of the inputs, by key, computed in parallel: a vector the lookup knows keeps its
// print part and takes the input's current extras; another is made with `make` (featureVector
// when unset), on `pool` (the global pool when none). Inputs begun after `cancel` is raised get
// none. `progress` runs on the worker threads with the count of finished inputs at every eighth
// and at the last.
QHash<QString, QList<float>> computeVectors(const QList<TasteInput> &inputs, const Lookup &lookup,
    const CancelFlag &cancel, const std::function<void(int done)> &progress,
    const VectorMaker &make = {}, QThreadPool *pool = nullptr);

struct Fit
{
    std::vector<float> w;
    float b = 0;
};

// Fits a class-balanced logistic regression with L2 on the weights by 300 full-batch Adam steps
// on the listed rows of the standardised row-major matrix `x` (d columns) and labels `y`; none
// without rows or without both classes among them.
std::optional<Fit> trainLogistic(const std::vector<float> &x, qsizetype d,
    const std::vector<float> &y, const QList<qsizetype> &rows);

// The model of the samples (picked, vector), in order: the rows of the first sample's length,
// standardised; the accuracy measured on every fifth row when it holds 5 of each class; the
// final fit on all rows. None with fewer than 15 picked or 15 unpicked rows.
std::optional<TasteModel> learnModel(const QList<std::pair<bool, QList<float>>> &samples,
    const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace TasteTraining
