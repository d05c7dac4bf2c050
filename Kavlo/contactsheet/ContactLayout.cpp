#include "contactsheet/ContactLayout.h"

#include <algorithm>
#include <cmath>

QSizeF ContactLayout::paperSize(ContactPaper paper)
{
    switch (paper) {
    case ContactPaper::a4:
        return { 595.28, 841.89 };
    case ContactPaper::a3:
        return { 841.89, 1190.55 };
    case ContactPaper::letter:
        return { 612, 792 };
    case ContactPaper::legal:
        return { 612, 1008 };
    case ContactPaper::tabloid:
        return { 792, 1224 };
    }
    return { 595.28, 841.89 };
}

ContactLayout ContactLayout::make(const ContactOptions &o, int count)
{
    ContactLayout l;
    l.page = paperSize(o.paper);
    if (o.landscape)
        l.page.transpose();
    const double w = l.page.width();
    const double h = l.page.height();
    l.margin = o.marginMM * pointsPerMM;
    l.gap = o.spacingMM * pointsPerMM;
    const bool header = !o.title.isEmpty() || !o.subtitle.isEmpty() || o.showDate || o.showCount
        || !o.logoPath.isEmpty();
    l.headerH = header ? 50 : 0;
    l.footerH = (o.pageNumbers != ContactPageNumbers::none || !o.footer.isEmpty()) ? 20 : 0;
    l.cols = std::clamp(o.columns, 1, 12);
    l.cellW = (w - 2 * l.margin - (l.cols - 1) * l.gap) / l.cols;
    l.imgH = o.squareCells ? l.cellW : 0.75 * l.cellW;
    const int lines
        = (o.line1 != QLatin1String("none") ? 1 : 0) + (o.line2 != QLatin1String("none") ? 1 : 0);
    if (lines > 0 || o.showStars || o.showColor)
        l.captionH = (o.captionSize + 3) * std::max(lines, 1) + 6;
    else
        l.captionH = 4;
    const double fitting
        = (h - 2 * l.margin - l.headerH - l.footerH + l.gap) / (l.imgH + l.captionH + l.gap);
    // A NaN or an overflow (a zero-height cell) counts as one row.
    int fit = 1;
    if (std::isfinite(fitting) && fitting >= 1)
        fit = int(std::min(std::trunc(fitting), 10000.0));
    l.rows = o.rows <= 0 ? fit : std::min(o.rows, fit);
    l.perPage = l.rows * l.cols;
    l.pages = std::max(1, (std::max(count, 0) + l.perPage - 1) / l.perPage);
    return l;
}

int ContactLayout::pixelSize(bool highQuality) const
{
    const double k = highQuality ? 4.5 : 2.8;
    const double scaled = k * cellW;
    if (!std::isfinite(scaled) || scaled < 300)
        return 300;
    return int(std::min(scaled, 20000.0));
}

int ContactLayout::firstOnPage(int page, int count) const
{
    return int(std::min<qint64>(qint64(page) * perPage, count));
}

int ContactLayout::endOnPage(int page, int count) const
{
    return int(std::min<qint64>(qint64(firstOnPage(page, count)) + perPage, count));
}
