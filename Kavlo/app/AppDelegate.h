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
    // Every mark queued so far reaches the disk: sidecars, then the marks store, then the
    // attributes.
    void applicationWillTerminate();

private:
    void bringMainWindowsForward();

    AppState &m_state;
};
