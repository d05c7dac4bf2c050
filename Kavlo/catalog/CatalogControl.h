#pragma once

#include <QString>

class AppState;

// Starting and stopping a catalogue run of the state (one run at a time for the application;
// CatalogState::catalogProgress is the flag). Main thread.
namespace CatalogControl {

// Catalogues the whole volume that holds `url` in the background: "Ya se está catalogando un
// disco" while a run is going, nothing for a volume without identity. Its progress reaches the
// state while it is the current run; its end clears the progress, bumps catalogVersion and says
// how it went.
void startCatalog(AppState &state, const QString &url);
// Stops the running catalogue run, if any, without a message; the catalogue stays as it was. A
// run started right after waits until the stopped one has returned.
void cancelCatalog(AppState &state);
// A mounted volume that is catalogued is brought up to date, when "catalogAutoUpdate" is on.
void autoUpdateCatalog(AppState &state, const QString &volume);

} // namespace CatalogControl
