// The grid's pointer tool and the loupe's share of the mouse watch.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/LoupeState.h"

void AppState::toggleGridTool()
{
    const GridTool tool = d->gridTool == GridTool::arrow ? GridTool::loupe : GridTool::arrow;
    setGridTool(tool);
    // A loupe left open would go on taking drags and releases, since handleLoupeEvent() checks
    // only for an open photo there, not the tool.
    if (tool == GridTool::arrow)
        LoupeState::shared().close();
    showToast(tool == GridTool::loupe
            ? QStringLiteral("Lupa: mantén pulsado el clic sobre una miniatura "
                             "(L: volver a la flecha)")
            : QStringLiteral("Flecha: clic para seleccionar"));
}

// Only a press looks at the tool, mode, window and canAct(); drag and release depend on
// loupe.photo() alone, so a gesture once begun is followed to its end even if those change
// meanwhile.
bool AppState::handleLoupeEvent(const LoupeEvent &event)
{
    LoupeState &loupe = LoupeState::shared();
    switch (event.kind) {
    case LoupeEvent::Kind::press:
        if (d->gridTool != GridTool::loupe || d->mode != ViewMode::grid)
            return false;
        // The main window is recognised by its exact title, so the two must change together; an
        // event without a title is left to others.
        if (!event.windowTitle || *event.windowTitle != QStringLiteral("Kavlo"))
            return false;
        if (!canAct())
            return false;
        // The thumbnail under the press decides, not the last hover report.
        if (event.hit)
            loupe.hover(event.hit->photo, event.hit->point, event.hit->size);
        else
            loupe.leave(loupe.hoverPhoto().get());
        // A press that begin() turns down still reaches the grid as an ordinary click.
        return loupe.begin(event);
    case LoupeEvent::Kind::drag:
        if (!loupe.photo())
            return false;
        loupe.drag(event);
        return true;
    case LoupeEvent::Kind::release:
        if (!loupe.photo())
            return false;
        loupe.close();
        return true;
    case LoupeEvent::Kind::other:
        return false;
    }
    return false;
}
