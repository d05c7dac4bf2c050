#pragma once

// What the shared widgets (views/common) hand on to the windows that stand above them: set once
// at start-up by the application, and by the test programs, which make windows without it.
namespace WidgetHooks {

// The help button opens the help window at its section; the state's chooseFolder() opens the
// folder dialog.
void install();

} // namespace WidgetHooks
