// Values of a photo that features built later compute; until they arrive these give the answer
// that claims nothing.

#include "model/Photo.h"

int Photo::sharpnessVerdict() const
{
    return 0;
}

std::optional<QString> Photo::sharpnessCaption() const
{
    return std::nullopt;
}
