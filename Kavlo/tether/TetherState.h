#pragma once

#include <QObject>

class AppState;

// The camera features from the window: the camera clock synchronisation. Owned by the application
// state and reached as `state.tether()`; main thread only.
class TetherState final : public QObject
{
    Q_OBJECT

public:
    explicit TetherState(AppState &state);
    ~TetherState() override;

    // Opens the camera clock window when the state can act on an open folder with photos.
    void openCameraSync();

private:
    AppState &m_state;
};
