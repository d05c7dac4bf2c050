#pragma once

#include <QList>
#include <QString>

#include <optional>

// The tabs of the IPTC sheet.
enum class IPTCTab {
    photos,
    templates,
    codes,
};

namespace IPTCTabs {

// "photos", "templates" or "codes".
QString rawValue(IPTCTab tab);
// Exactly one of the three raw values (letter case counts); nothing for any other text.
std::optional<IPTCTab> fromRaw(const QString &rawValue);
// The tab's name in the sheet's switch.
QString label(IPTCTab tab);
// Every tab, in the switch's order.
const QList<IPTCTab> &allCases();

} // namespace IPTCTabs
