#pragma once

#include <QString>

class AppState;

// The help window, opened at a section of the help pages. The pages and the window come with
// the help feature; until then opening does nothing.
class HelpWindow final
{
public:
    // The section for what is in front: the settings pane when the settings window is active,
    // else the open sheet's section.
    static QString contextSection(const AppState &state);
    static void open(const QString &section);
};
