#pragma once

#include <QByteArray>
#include <QtGlobal>

// Bounds on the size of the XML trees the application parses. libxml2 compares each attribute
// of an element with every other one, so an element with a few hundred thousand attributes costs
// minutes; the counts are taken here, in one pass over the bytes, before any parse.
namespace XMLLimits {

// Start tags in one document.
constexpr qsizetype maxElements = 100000;
// Attributes of one element, namespace declarations included.
constexpr qsizetype maxAttributesPerElement = 1000;
// Attributes of the whole document.
constexpr qsizetype maxAttributes = 100000;

// Whether a document in UTF-8 or UTF-16 (by its first bytes) has more elements, or attributes
// in one element or in all, than the limits above. Comments, CDATA sections and processing
// instructions are skipped; the text need not be well formed.
bool exceeded(const QByteArray &bytes);

} // namespace XMLLimits
