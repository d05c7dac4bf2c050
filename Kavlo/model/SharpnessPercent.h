#pragma once

// A tile score as 0 to 100 on a log scale (4000 and more give 100).
int sharpnessPercent(double score);
// An eye ratio as 0 to 100: 1.0 gives 50, 1.5 and more 100, 1/1.5 and less 0.
int faceSharpnessPercent(double ratio);
