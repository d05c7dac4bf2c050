// The face state of the open folder. The face scan itself comes with the people feature.

#include "model/AppState.h"

#include "model/AppState_p.h"

void AppState::resetFaces()
{
    setFaceRun(std::nullopt);
    setFaceIndex({});
    setFacePrints({});
    setFacesTotal(0);
    setFacesDone(0);
}

void AppState::startFaceScan()
{
}
