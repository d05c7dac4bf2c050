#pragma once

// The parts of the main window that stand above its views, handed to them at start-up: the
// feature sheets the router makes, the panels the content lays out, and what is set up on the
// window once its content is made.
namespace WindowParts {

void install();

} // namespace WindowParts
