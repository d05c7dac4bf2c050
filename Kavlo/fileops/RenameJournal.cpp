#include "fileops/RenameJournal.h"

void RenameJournal::recoverAtLaunch()
{
    // Batch renaming is not built yet, so no run can leave a journal behind.
}
