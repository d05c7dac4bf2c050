#pragma once

#include <QObject>

class CoreState;

// The camera features from the window: the camera clock synchronisation. Owned by the application
// state and reached as `state.tether()`; main thread only.
class TetherState final : public QObject
{
    Q_OBJECT

public:
    explicit TetherState(CoreState &state);
    ~TetherState() override;

    // Opens the camera clock window when the state can act on an open folder with photos.
    void openCameraSync();

private:
    CoreState &m_state;
};
