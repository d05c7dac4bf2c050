#pragma once

// What the views hand on to the windows and parts that stand above them: set once
// at start-up by the application, and by the test programs, which make windows without it.
namespace WidgetHooks {

// The help button opens the help window at its section; the state's chooseFolder() opens the
// folder dialog; the main window and its bars get their feature sheets, panels and controls.
void install();

} // namespace WidgetHooks
