#include "platform/updates/UpdateBuildSettings.h"

// Defined for this file alone by the build, so that setting them rebuilds only it.
#ifndef KAVLO_UPDATE_FEED_URL
#define KAVLO_UPDATE_FEED_URL ""
#endif
#ifndef KAVLO_UPDATE_PUBLIC_KEY
#define KAVLO_UPDATE_PUBLIC_KEY ""
#endif

QUrl UpdateBuildSettings::feedUrl()
{
    return QUrl(QStringLiteral(KAVLO_UPDATE_FEED_URL), QUrl::StrictMode);
}

QString UpdateBuildSettings::publicKey()
{
    return QStringLiteral(KAVLO_UPDATE_PUBLIC_KEY).trimmed();
}
