#pragma once

#include "search/SearchField.h"
#include "search/SearchOp.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

// One condition of an advanced search.
struct SearchRule
{
    QUuid id;
    SearchField field = SearchField::anyText;
    SearchOp op = SearchOp::contains;
    QString text;
    QString text2;
    QDateTime date;
    QDateTime date2;
    int days = 7;
    QString choice;

    // A new rule for `field`: a fresh id, empty texts and choice, both dates at the start of the
    // current day, `days` 7 and the operator the field starts with.
    static SearchRule forField(SearchField field);
    // The operator a rule on `field` starts with.
    static SearchOp defaultOp(SearchField field);

    friend bool operator==(const SearchRule &, const SearchRule &) = default;
};
