#pragma once

#include "contactsheet/ContactOptions.h"

#include <QSizeF>

// The geometry of a contact sheet, in points, computed from its options and its number of cells.
struct ContactLayout
{
    QSizeF page;
    double margin = 0;
    double headerH = 0;
    double footerH = 0;
    int cols = 1;
    int rows = 1;
    double cellW = 0;
    double imgH = 0;
    double captionH = 0;
    double gap = 0;
    int perPage = 1;
    int pages = 1;

    static constexpr double pointsPerMM = 72.0 / 25.4;

    // The paper's portrait size in points.
    static QSizeF paperSize(ContactPaper paper);
    // Pure; never fails.
    static ContactLayout make(const ContactOptions &options, int count);

    // The long side of the cell images of the PDF: 2.8 pixels per point of cell width (4.5 with
    // higher quality), at least 300.
    int pixelSize(bool highQuality) const;

    // Items of page `page`: [first, end) of `count`.
    int firstOnPage(int page, int count) const;
    int endOnPage(int page, int count) const;

    friend bool operator==(const ContactLayout &, const ContactLayout &) = default;
};
