#pragma once

#include <QObject>

class CoreState;

// Preselection and taste from the window: their sheets. Owned by the application state and reached
// as `state.preselect()`; main thread only.
class PreselectState final : public QObject
{
    Q_OBJECT

public:
    explicit PreselectState(CoreState &state);
    ~PreselectState() override;

    // Opens the preselection sheet when the state can act and there are photos.
    void openPreselection();
    // Opens the taste sheet when no sheet is up and no long operation runs.
    void openTaste();

private:
    CoreState &m_state;
};
