/*
 * Opens an ICC profile from memory with lcms2 and returns its trimmed English description.
 */
#include "platform/imageio/IccProfile.h"

#include <lcms2.h>

#include <vector>

QString IccProfile::description(const QByteArray &profile)
{
    // A profile header alone is 128 bytes; anything over 64 MiB is not a profile worth reading.
    if (profile.size() < 132 || profile.size() > 64 * 1024 * 1024)
        return {};
    cmsHPROFILE handle
        = cmsOpenProfileFromMemTHR(nullptr, profile.constData(), cmsUInt32Number(profile.size()));
    if (!handle)
        return {};
    QString text;
    const cmsUInt32Number length
        = cmsGetProfileInfo(handle, cmsInfoDescription, "en", "US", nullptr, 0);
    // The length is in bytes and counts the terminator, so one wchar_t or less means no text. The
    // buffer's extra zeroed element keeps the string terminated.
    if (length > sizeof(wchar_t) && length < 1024 * 1024) {
        std::vector<wchar_t> buffer(length / sizeof(wchar_t) + 1, L'\0');
        cmsGetProfileInfo(handle, cmsInfoDescription, "en", "US", buffer.data(), length);
        text = QString::fromWCharArray(buffer.data()).trimmed();
    }
    cmsCloseProfile(handle);
    return text;
}
