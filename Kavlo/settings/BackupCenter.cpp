#include "settings/BackupCenter.h"

#include "model/DateFormatter.h"
#include "settings/BackupInfo.h"

BackupCenter &BackupCenter::shared()
{
    static BackupCenter center;
    return center;
}

void BackupCenter::start()
{
    m_started = true;
}

QString BackupCenter::describe(const std::optional<BackupInfo> &info)
{
    if (!info)
        return QStringLiteral("Copia de Kavlo.");
    // Qt's long format for Spanish adds the weekday; the pattern keeps to day, month and year.
    static const DateFormatter formatter(QLocale(QLocale::Spanish, QLocale::Spain),
                                         QStringLiteral("d 'de' MMMM 'de' yyyy, H:mm"));
    const QString passwords
        = info->passwords ? QStringLiteral(" Incluye las contraseñas de los servidores FTP.")
                          : QStringLiteral(" Sin contraseñas de los servidores FTP.");
    return QStringLiteral("Copia del %1, hecha en «%2» con Kavlo %3.%4")
        .arg(formatter.string(info->date), info->mac, info->version, passwords);
}
