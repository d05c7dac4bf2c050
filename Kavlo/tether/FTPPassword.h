#pragma once

#include <QString>

#include <functional>

// The password the camera sends to the built-in FTP server.
namespace FTPPassword {

// Characters in a password.
constexpr int length = 10;

// The 31 symbols a password is drawn from: a to z without i, l and o, then 2 to 9.
const QString &alphabet();

// A new password from the system's random generator.
QString make();
// A new password from a source of random bytes: each symbol takes one byte, and bytes past the
// last whole multiple of 31 are drawn again, so every symbol is equally likely.
QString make(const std::function<quint8()> &nextByte);

// A stored password long enough to keep: 10 or more user-perceived characters.
bool isLongEnough(const QString &password);

} // namespace FTPPassword
