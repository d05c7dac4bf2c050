#pragma once

// A photo's turn is a count of clockwise quarter turns, reduced with `& 3`: -1 counts as 3 and 4
// as 0.

// The EXIF orientation (1 to 8) of an image stored with `orientation` and then turned by `turns`
// clockwise quarter turns. An orientation outside 1 to 8 counts as 1. One turn takes 1 to 6, 6
// to 3, 3 to 8, 8 to 1, and the mirrored 2 to 7, 7 to 4, 4 to 5, 5 to 2. Any thread.
int composeOrientation(int orientation, int turns);
