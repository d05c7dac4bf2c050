#pragma once

#include <QString>

#include <optional>

struct BackupInfo;

// The automatic daily backup of the settings. The backup feature makes the copies; until then
// start() only records that it was started.
class BackupCenter final
{
public:
    static BackupCenter &shared();
    // Starts the automatic backup once; later calls do nothing.
    void start();
    bool isStarted() const { return m_started; }

    // The sentence that tells a copy apart before it is restored: "Copia del 1 de marzo de 2026,
    // 10:15, hecha en «estudio» con Kavlo 1.2." and whether it holds the upload servers'
    // passwords; the date in Spanish, in local time. "Copia de Kavlo." for a copy without its
    // record.
    static QString describe(const std::optional<BackupInfo> &info);

private:
    bool m_started = false;
};
