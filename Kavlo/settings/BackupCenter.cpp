#include "settings/BackupCenter.h"

BackupCenter &BackupCenter::shared()
{
    static BackupCenter center;
    return center;
}

void BackupCenter::start()
{
    m_started = true;
}
