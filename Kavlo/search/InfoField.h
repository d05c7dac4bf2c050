#pragma once

#include "model/Facet.h"
#include "model/FacetValue.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Photo;

// The text of a field over several photos, and whether every photo has the very same value.
struct FieldSummary
{
    QString text;
    bool uniform = false;

    friend bool operator==(const FieldSummary &, const FieldSummary &) = default;
};

// One line of the info tab: its title, whether its values have a numeric order (several
// differing values then show as a range), the facet its line selects and filters by, and the
// value (text and sort key) it reads from one photo.
struct InfoField
{
    using Value = std::function<std::optional<FacetValue>(const Photo &)>;

    QString title;
    bool numeric = false;
    std::optional<Facet> facet;
    Value value;

    // The line for several photos: the value when all that have one agree (with "  (en n)" when
    // only n of them have it), a range by sort key for numeric fields, "Varios (d)" otherwise;
    // nothing when no photo has a value.
    static std::optional<FieldSummary> summary(
        bool numeric, const Value &value, const QList<std::shared_ptr<Photo>> &targets);
    std::optional<FieldSummary> summary(const QList<std::shared_ptr<Photo>> &targets) const;
};

// One titled section of the info tab and its fields, in display order.
struct InfoSection
{
    QString id;
    QList<InfoField> fields;

    // The six sections, "Archivo" to "Descripción y autor"; built once, then only read.
    static const QList<InfoSection> &all();
};
