/*
 * Serves an image in any quarter turn, from the decoded original or from a table of variants
 * filled on demand or by the caller.
 */
#include "imaging/ImageBox.h"

#include "imaging/QuarterTurn.h"
#include "model/Photo.h"

#include <utility>

ImageBox::ImageBox(QImage image, int target)
    : m_image(std::move(image))
    , m_target(target)
{ }

QImage ImageBox::turned(int turns)
{
    // Negative turns work too: -1 becomes 3, and 5 becomes 1.
    const int quarter = turns & 3;
    if (quarter == 0)
        return m_image;
    const auto kept = m_rotated.constFind(quarter);
    if (kept != m_rotated.constEnd())
        return kept.value();
    QImage made = rotateCGImage(m_image, quarter);
    m_rotated.insert(quarter, made);
    return made;
}

void ImageBox::keepTurned(int turns, const QImage &image)
{
    const int quarter = turns & 3;
    // Turn 0 is answered from `m_image`, so it needs no entry; a null image is refused so that
    // `turned` still makes the variant itself.
    if (quarter != 0 && !image.isNull())
        m_rotated.insert(quarter, image);
}

bool ImageBox::hasTurned(int turns) const
{
    return (turns & 3) == 0 || m_rotated.contains(turns & 3);
}

QImage ImageBox::rotatedImage(const std::shared_ptr<ImageBox> &box, const Photo &photo)
{
    if (!box)
        return {};
    return box->turned(photo.rotation());
}
