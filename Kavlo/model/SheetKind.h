#pragma once

// The sheets CoreState::activeSheet can open over the main window.
enum class SheetKind {
    rename,
    ingest,
    cameraSync,
    export_, // the export sheet ("export" is a C++ keyword)
    clientSelection,
    iptc,
    upload,
    advancedSearch,
    preselect,
    people,
    catalog,
    crop,
    contactSheet,
    map,
    camera,
    taste,
};
