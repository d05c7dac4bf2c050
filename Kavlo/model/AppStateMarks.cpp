// The route of the marks stores' failures to the toast.

#include "model/AppState.h"

#include "marks/MarksStore.h"

#include <QPointer>

void AppState::installMarksErrorRoute()
{
    const QPointer<AppState> state(this);
    MarksStore::shared().setOnError([state](const QString &text) {
        if (state)
            state->showToast(text);
    });
}
