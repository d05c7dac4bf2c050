#pragma once

// The grid's pointer tool. Kept with the state's types because the state holds it, while the
// grid that uses it is a widget.
enum class GridTool {
    arrow,
    loupe,
};
