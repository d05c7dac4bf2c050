#pragma once

// Helpers that several IPTC tests share: a person's name for the code lists, a record made of
// texts and lists, and where the probe keeps its library.

#include "marks/IPTCData.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace IPTCTest {

// The person that code 7 stands for in the tests' code lists.
inline const QString ana = QStringLiteral("Ana Pérez (CD Lugo)");

inline IPTCData record(
    const QHash<QString, QString> &text, const QHash<QString, QStringList> &lists = {})
{
    return IPTCData { text, lists };
}

// The probe runs without the test mode of the standard paths: its library lives under the
// process's XDG data folder.
inline QString probeLibraryPath()
{
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/kavlo/iptc.json");
}

} // namespace IPTCTest
