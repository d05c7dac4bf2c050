#include "marks/Orientation.h"

int composeOrientation(int orientation, int turns)
{
    // After one clockwise quarter turn, by orientation 1 to 8.
    static constexpr int oneTurn[9] = { 0, 6, 7, 8, 5, 2, 3, 4, 1 };
    int result = orientation >= 1 && orientation <= 8 ? orientation : 1;
    for (int step = 0; step < (turns & 3); ++step)
        result = oneTurn[result];
    return result;
}
