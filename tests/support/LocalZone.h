#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <time.h>

// Sets the process's local time zone (the TZ variable) for the guard's lifetime, and puts the
// zone it found back when it goes, however the test leaves.
class LocalZoneGuard
{
public:
    explicit LocalZoneGuard(const QByteArray &zone)
        : m_before(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalZoneGuard()
    {
        if (m_before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_before);
        ::tzset();
    }
    LocalZoneGuard(const LocalZoneGuard &) = delete;
    LocalZoneGuard &operator=(const LocalZoneGuard &) = delete;

private:
    QByteArray m_before;
};
