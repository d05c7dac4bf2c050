/*
 * Computes the crop frame, held as fractions of the image from 0 to 1, so that it does not depend
 * on the size the image is drawn at. Callers pass the drawn box to turn drags into fractions and
 * the frame into pixels. A drag's translation is the total since it began: the first step saves
 * the frame, later steps start from that copy, and the copy must be emptied before another drag.
 */
#include "zoom/CropEditor.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

QSizeF CropEditor::fittedSize(QSizeF available) const
{
    if (imageSize.isEmpty() || available.width() <= 0 || available.height() <= 0)
        return QSizeF(0, 0);
    // A 3000 x 2000 image has aspect 1.5: in 600 x 600 the width is min(900, 600) = 600 and the
    // height 400.
    const double aspect = imageSize.width() / imageSize.height();
    const double width = std::min(available.height() * aspect, available.width());
    return QSizeF(width, width / aspect);
}

QRectF CropEditor::frameRect(QSizeF box) const
{
    return QRectF(frame.x * box.width(), frame.y * box.height(), frame.w * box.width(),
        frame.h * box.height());
}

bool CropEditor::orientationEnabled() const
{
    return ratio != CropRatio::free && ratio != CropRatio::square;
}

const CropSpec &CropEditor::startDrag()
{
    if (!m_dragStart)
        m_dragStart = frame;
    return *m_dragStart;
}

void CropEditor::moveFrame(QPointF translation, QSizeF box)
{
    if (box.isEmpty())
        return;
    const CropSpec start = startDrag();
    const double dx = translation.x() / box.width();
    const double dy = translation.y() / box.height();
    // The frame stops at the edge with its size kept: x 0.5, width 0.4 and dx 0.3 give min(0.6,
    // 0.8) = 0.6.
    frame = CropSpec { std::min(1 - start.w, std::max(0.0, start.x + dx)),
        std::min(1 - start.h, std::max(0.0, start.y + dy)), start.w, start.h, start.angle };
}

void CropEditor::dragCorner(Corner corner, QPointF translation, QSizeF box)
{
    if (box.isEmpty())
        return;
    const CropSpec start = startDrag();
    const bool left = corner == Corner::tl || corner == Corner::bl;
    const bool top = corner == Corner::tl || corner == Corner::tr;
    const QPointF moving(left ? start.x : start.x + start.w, top ? start.y : start.y + start.h);
    const QPointF fixed(left ? start.x + start.w : start.x, top ? start.y + start.h : start.y);
    const QPointF pointer(std::clamp(moving.x() + translation.x() / box.width(), 0.0, 1.0),
        std::clamp(moving.y() + translation.y() / box.height(), 0.0, 1.0));

    // Past the fixed corner the distance grows again, but the frame stays on its original side,
    // since `left` and `top` come from the corner and not from the pointer.
    double width = std::max(std::abs(pointer.x() - fixed.x()), minimumSide);
    double height = std::max(std::abs(pointer.y() - fixed.y()), minimumSide);
    const double roomX = left ? fixed.x() : 1 - fixed.x();
    const double roomY = top ? fixed.y() : 1 - fixed.y();
    const std::optional<double> shape = CropRatios::aspect(ratio, box, imageSize, vertical);
    if (!shape) {
        // The room wins over minimumSide when the fixed corner lies very near the edge.
        width = std::min(width, roomX);
        height = std::min(height, roomY);
    } else {
        const double n = *shape;
        // The side that is too short grows to fit the shape: 0.6 by 0.3 with n = 1.5 becomes 0.6
        // by 0.4.
        if (width / height > n)
            height = width / n;
        else
            width = height * n;
        if (width > roomX) {
            width = roomX;
            height = roomX / n;
        }
        // This cut shrinks both sides, so the width still fits its own room.
        if (height > roomY) {
            height = roomY;
            width = roomY * n;
        }
    }
    frame = CropSpec { left ? fixed.x() - width : fixed.x(), top ? fixed.y() - height : fixed.y(),
        width, height, start.angle };
}

void CropEditor::applyRatio()
{
    const std::optional<double> shape = CropRatios::aspect(ratio, imageSize, imageSize, vertical);
    if (!shape)
        return;
    const double n = *shape;
    // The largest centred frame of that shape, whatever the frame was before; the angle is kept. n
    // = 1.5 gives 1 by 0.667 at y 0.167, and n = 0.8 gives 0.8 by 1 at x 0.1.
    const double width = std::min(1.0, n);
    const double height = n > 1 ? 1 / n : 1;
    frame = CropSpec { (1 - width) / 2, (1 - height) / 2, width, height, frame.angle };
}

QString CropEditor::angleText(double angle)
{
    // The C locale guarantees a point to replace, whatever the user's language: 2.5 becomes
    // "+2,5°".
    QString number = QLocale::c().toString(angle, 'f', 1);
    if (!number.startsWith(QLatin1Char('-')))
        number.prepend(QLatin1Char('+'));
    number.replace(QLatin1Char('.'), QLatin1Char(','));
    return number + QStringLiteral("°");
}

int CropEditor::guideDivisions() const
{
    return std::abs(frame.angle) > 0.01 ? 6 : 3;
}
