#pragma once

#include "marks/ColorClass.h"
#include "model/PhotoList.h"

#include <QDeadlineTimer>

#include <optional>

class AppState;
class CoreState;
class QString;
struct SearchRule;

// The calls the culling core makes into the later features, whose folders it does not include:
// loading, leaving and refreshing a folder, the culling keys, start-up, a mounted volume and quit
// reach the features through these. Each is defined in its feature's folder and hands on to the
// feature's object on the state (state.search(), state.focus()...), where views and tests call
// the same operations directly.
namespace FeatureCalls {

// ---- search ---------------------------------------------------------------------------------

// Ends any running search: the folder-name search is cleared, the pending pause and the quick
// finder stopped, the running flag cleared and the quick-search text emptied. The filter, the
// browse mode and the results stay.
void cancelSearch(AppState &state);
// Whether words are typed in the quick search.
bool hasSearchText(const CoreState &state);
// Searches the results' folder again: the quick search when words are typed, else the folder.
void refreshResults(AppState &state);

// ---- people ---------------------------------------------------------------------------------

// Forgets the faces of the folder left (its pass is abandoned).
void resetFaces(AppState &state);
// After a load, starts the face pass over the photos not yet analysed when the library knows
// someone.
void scanFacesAfterLoad(AppState &state);
// Every face pass, running or started later, stops at its next photo (quit).
void stopFaceScans(AppState &state);
// This state's face passes stop at their next photo and are waited for, at most until
// `deadline`; false when an analysis under way has not ended by then.
bool endFacePasses(AppState &state, QDeadlineTimer deadline);

// ---- fileops --------------------------------------------------------------------------------

// The folder's other files are listed; the recent destinations are read; photos are moved to the
// Trash (after asking when `confirm`); an other file is opened.
void loadOtherFiles(AppState &state);
void loadRecentDestinations(AppState &state);
void moveToTrash(AppState &state, const std::optional<PhotoList> &photos, bool confirm);
void openOtherFile(AppState &state, const QString &url);

// ---- focus ----------------------------------------------------------------------------------

// Groups the photos into bursts; measures the sharpness of the photos not yet measured (all with
// `force`); compares the current photo's burst; steps the zoom to the next face.
void detectBursts(AppState &state);
void analyzeSharpness(AppState &state, bool force);
void compareBurst(AppState &state);
void cycleFaceFocus(AppState &state);
// The folder left's bursts and sharpness pass are forgotten; the sharpness pass skips the files
// it has not begun (quit); the pass is waited for, at most until `deadline` (false when it has
// not ended by then).
void resetSharpness(AppState &state);
void stopSharpness(AppState &state);
bool endSharpness(AppState &state, QDeadlineTimer deadline);

// ---- catalog --------------------------------------------------------------------------------

// A mounted volume that is catalogued is brought up to date (when "catalogAutoUpdate" is on);
// the running catalogue run stops; the catalogue is searched with the rules and the photos found
// are shown as search results.
void autoUpdateCatalog(AppState &state, const QString &volume);
void cancelCatalog(AppState &state);
void searchCatalog(AppState &state, bool all, const QList<SearchRule> &rules);

// ---- upload, settings, preselect, ingest ----------------------------------------------------

// The upload queue works for this state (start-up); photos given a colour are queued for every
// server bound to it.
void startUploads(AppState &state);
void autoSendForColor(const PhotoList &photos, ColorClass color);
// The automatic backups start (start-up).
void startBackups();
// The taste learns from the folder being left; its automatic learning stops (quit).
void learnTaste(AppState &state);
void stopLearningTaste();
// Offers the import of a mounted card (a volume with a DCIM folder), when "offerIngest" is on.
void offerIngest(AppState &state, const QString &volume);

} // namespace FeatureCalls
