#include "iptc/IPTCTab.h"

namespace {

struct IPTCTabRow
{
    IPTCTab tab;
    const char *rawValue;
    const char *label;
};

// One table for the raw values, the labels and the order of the tabs.
constexpr IPTCTabRow kRows[] = {
    { IPTCTab::photos, "photos", "Imágenes" },
    { IPTCTab::templates, "templates", "Plantillas" },
    { IPTCTab::codes, "codes", "Códigos de personas" },
};

const IPTCTabRow &row(IPTCTab tab)
{
    for (const IPTCTabRow &candidate : kRows) {
        if (candidate.tab == tab)
            return candidate;
    }
    return kRows[0];
}

} // namespace

QString IPTCTabs::rawValue(IPTCTab tab)
{
    return QString::fromLatin1(row(tab).rawValue);
}

std::optional<IPTCTab> IPTCTabs::fromRaw(const QString &rawValue)
{
    for (const IPTCTabRow &candidate : kRows) {
        if (rawValue == QLatin1String(candidate.rawValue))
            return candidate.tab;
    }
    return std::nullopt;
}

QString IPTCTabs::label(IPTCTab tab)
{
    return QString::fromUtf8(row(tab).label);
}

const QList<IPTCTab> &IPTCTabs::allCases()
{
    static const QList<IPTCTab> tabs = [] {
        QList<IPTCTab> all;
        for (const IPTCTabRow &candidate : kRows)
            all.append(candidate.tab);
        return all;
    }();
    return tabs;
}
