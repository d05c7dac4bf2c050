#pragma once

#include <QObject>

class CoreState;

// Contact sheets from the window: their sheet. Owned by the application state and reached as
// `state.contactSheet()`; main thread only.
class ContactSheetState final : public QObject
{
    Q_OBJECT

public:
    explicit ContactSheetState(CoreState &state);
    ~ContactSheetState() override;

    // Opens the contact sheet's sheet when the state can act and photos are visible.
    void openContactSheet();

private:
    CoreState &m_state;
};
