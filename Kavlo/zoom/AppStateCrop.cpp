// The crop command. The crop sheet comes with the zoom feature; until then it does nothing.

#include "model/AppState.h"

void AppState::startCrop()
{
}
