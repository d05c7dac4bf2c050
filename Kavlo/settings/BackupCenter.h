#pragma once

// The automatic daily backup of the settings. The backup feature makes the copies; until then
// start() only records that it was started.
class BackupCenter final
{
public:
    static BackupCenter &shared();
    // Starts the automatic backup once; later calls do nothing.
    void start();
    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
};
