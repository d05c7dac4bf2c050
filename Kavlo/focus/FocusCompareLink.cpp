// The link of the compare panes: linked, every pane shows the active pane's zoom and position;
// free, each pane moves on its own.

#include "focus/FocusState.h"

#include "model/CoreState.h"
#include "model/ZoomSyncGroup.h"
#include "model/ZoomTarget.h"
#include "platform/prefs/Preferences.h"

void FocusState::toggleCompareLink()
{
    ZoomSyncGroup &group = m_state.compareSync();
    const bool linked = !group.linked();
    group.setLinked(linked);
    m_state.preferences().setValue(QStringLiteral("compareLinked"), linked);
    if (!linked) {
        m_state.showToast(QStringLiteral("Comparación libre: cada imagen se mueve por su cuenta"));
        return;
    }
    // The panes drifted apart while free: they take the active pane's zoom and place at once.
    if (ZoomTarget *source = group.activeView())
        group.propagate(*source);
    m_state.showToast(
        QStringLiteral("Comparación sincronizada: zoom y desplazamiento a la vez en todas"));
}
