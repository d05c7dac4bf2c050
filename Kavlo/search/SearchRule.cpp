/*
 * Makes new rules ready to edit, with a starting operator that suits the kind of value the field
 * holds.
 */
#include "search/SearchRule.h"

#include <QDate>
#include <QTime>

SearchRule SearchRule::forField(SearchField field)
{
    SearchRule rule;
    rule.id = QUuid::createUuid();
    rule.field = field;
    rule.op = defaultOp(field);
    // The day is read once for both dates, so they cannot differ when midnight passes between two
    // calls.
    const QDateTime startOfDay = QDate::currentDate().startOfDay();
    rule.date = startOfDay;
    rule.date2 = startOfDay;
    rule.days = 7;
    return rule;
}

SearchOp SearchRule::defaultOp(SearchField field)
{
    switch (field) {
    case SearchField::captureDate:
        return SearchOp::onDay;
    case SearchField::shutter:
    case SearchField::aperture:
    case SearchField::iso:
    case SearchField::focal:
    case SearchField::bias:
    case SearchField::fileSize:
    case SearchField::megapixels:
    case SearchField::width:
    case SearchField::height:
    case SearchField::rating:
        return SearchOp::eq;
    case SearchField::flash:
    case SearchField::fileType:
    case SearchField::orientation:
    case SearchField::gps:
    case SearchField::color:
    case SearchField::sharpness:
    case SearchField::burst:
    case SearchField::person:
        return SearchOp::isChoice;
    // Text fields such as anyText end here, and so does a field added to the enum without a case
    // of its own.
    default:
        return SearchOp::contains;
    }
}
