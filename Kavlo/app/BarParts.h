#pragma once

// The parts of the main window's bars that the application and the features make: the top
// bar's settings and launcher buttons, camera pill and quick search, the action bar's upload
// indicator.
namespace BarParts {

void install();

} // namespace BarParts
