#pragma once

// The tree scans are operations of the state, declared in model/AppState.h:
// AppState::scanTree, AppState::catalogScan, AppState::walkImageFiles,
// AppState::groupFoundFiles and AppState::systemFolderPaths, defined in TreeScan.cpp.

#include "model/AppState.h"
