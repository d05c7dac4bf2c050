#include "settings/HelpNavigation.h"

#include <QDir>

namespace {

// The help folder as a resource path.
const QString kFolder = QStringLiteral("/Ayuda");

} // namespace

QString HelpNavigation::indexFile()
{
    return QLatin1Char(':') + kFolder + QStringLiteral("/index.html");
}

QUrl HelpNavigation::indexUrl()
{
    return QUrl(QStringLiteral("qrc:") + kFolder + QStringLiteral("/index.html"));
}

HelpPolicy HelpNavigation::policy(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto"))
        return HelpPolicy::external;
    if (scheme == QLatin1String("about"))
        return HelpPolicy::allow;
    if (scheme == QLatin1String("qrc") && url.host().isEmpty()) {
        // The folder itself or a path below it; a sibling that only begins with the same
        // letters ("/AyudaVieja") is outside, and so is a path that climbs out with "..".
        const QString path = QDir::cleanPath(url.path());
        if (path == kFolder || path.startsWith(kFolder + QLatin1Char('/')))
            return HelpPolicy::allow;
    }
    return HelpPolicy::cancel;
}

QString HelpNavigation::rawValue(HelpPolicy policy)
{
    switch (policy) {
    case HelpPolicy::allow:
        return QStringLiteral("allow");
    case HelpPolicy::external:
        return QStringLiteral("external");
    case HelpPolicy::cancel:
        break;
    }
    return QStringLiteral("cancel");
}
