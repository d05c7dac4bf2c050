#pragma once

#include <QObject>
#include <QStringList>

class AppState;

// What the system tells the application: launching has finished, files and folders are handed
// over (at launch or by a later start), and the application is about to quit.
class AppDelegate final : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(AppState &state, QObject *parent = nullptr);

    void applicationDidFinishLaunching();
    // Files and folders handed to the application. An empty list is ignored. Before the state
    // has started the list replaces any kept one; after, the first item is opened and the main
    // window comes to the front.
    void handleOpen(const QStringList &urls);
    // The quit: every long task of the application is told to stop, the camera receptions end
    // and uploads are abandoned; then every mark queued so far reaches the disk (sidecars, then
    // the marks store, then the attributes); then the exports (whose copies under way are given
    // up at their next step) and the upload being sent are given at most quitWaitMs to end, so
    // that they leave no temporary file behind.
    void applicationWillTerminate();

    static constexpr int quitWaitMs = 10000;
    // After the event loop, the sharpness and face passes are given this long to end the step
    // they were in; their low priority lets a busy machine stretch that step to seconds.
    static constexpr int analysisWaitMs = 250;
    // For a process that ends without its teardown because a pass is still inside its step:
    // what the teardown would still write reaches the disk (marks, preferences, the faces found
    // so far).
    static void writeBeforeLeaving(AppState &state);

private:
    void bringMainWindowsForward();

    AppState &m_state;
};
