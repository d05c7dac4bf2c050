#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>

// The learnt taste model: a logistic regression on standardised features. w, mean and std have
// one value per feature, in feature order; std is never below minimumStd.
struct TasteModel
{
    QList<float> w;
    float b = 0;
    QList<float> mean;
    QList<float> std;
    qint64 samples = 0;
    qint64 picked = 0;
    // Balanced hold-out accuracy, 0 to 1; none when it could not be measured.
    std::optional<double> accuracy;
    QDateTime date;

    static constexpr float minimumStd = 0.0001f;

    bool operator==(const TasteModel &) const = default;

    // The score of a feature vector, 0 to 100: the model's probability in per cent, rounded half
    // away from zero. None when the vector's length differs from the model's or a value is not
    // a number.
    std::optional<int> score(const QList<float> &vector) const;

    // The model file: compact JSON with "w", "b", "mean", "std", "samples", "picked",
    // "accuracy" (left out when none) and "date" (UTC, whole seconds, "Z"). None when a number
    // is not finite: such a model cannot be written.
    std::optional<QByteArray> toJson() const;
    // The model of a file; none when a required key is missing or of another kind, or when the
    // model would not score soundly (lengths that differ, a value that is not finite once read
    // as a 32-bit float, a deviation below minimumStd, no feature).
    static std::optional<TasteModel> fromJson(const QByteArray &bytes);
};
