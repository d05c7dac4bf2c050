#pragma once

// How one rule of an advanced search compares its field.
enum class SearchOp {
    contains,
    notContains,
    equals,
    beginsWith,
    isEmpty,
    isNotEmpty,
    eq,
    gte,
    lte,
    between,
    onDay,
    before,
    after,
    dateBetween,
    lastDays,
    isChoice,
    isNotChoice,
};
