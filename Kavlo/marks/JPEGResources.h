#pragma once

#include "marks/JPEGLayout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The Photoshop image resources of a JPEG file (where its IPTC record lives): the payloads of its
// APP13 segments that begin with "Photoshop 3.0" and a zero byte, joined in order, as a writer
// splits resources too long for one segment over several.

// "Photoshop 3.0" and a zero byte (14 bytes).
const QByteArray &photoshopIdentifier();

// The APP13 segments carrying Photoshop resources before the start of scan, from their 0xFF to
// their end, in order. `bytes` must hold the segments up to the layout's start of scan.
QList<JPEGLayout::Range> photoshopSegments(QByteArrayView bytes, const JPEGLayout &layout);

// The resources those segments carry, joined.
QByteArray photoshopResources(QByteArrayView bytes, const QList<JPEGLayout::Range> &segments);

// APP13 segments (marker, length, identifier, resources) carrying the resources, as few as can:
// a segment holds at most 65,519 bytes of them. Nothing for no resources.
QByteArray photoshopSegmentBytes(const QByteArray &resources);
