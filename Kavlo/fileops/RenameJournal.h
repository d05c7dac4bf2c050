#pragma once

// The journal of a batch rename in progress, kept in the application's support folder so that a
// rename cut short by a crash can be undone at the next launch.
class RenameJournal final
{
public:
    RenameJournal() = delete;

    // Gives the files of an unfinished batch rename their former names back and clears the
    // journal. Called once at launch.
    static void recoverAtLaunch();
};
