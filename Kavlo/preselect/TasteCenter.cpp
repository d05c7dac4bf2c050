#include "preselect/TasteCenter.h"

TasteCenter &TasteCenter::shared()
{
    static TasteCenter center;
    return center;
}

void TasteCenter::autoLearn(const AppState &)
{
}
