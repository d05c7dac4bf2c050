/*
 * Draws passwords symbol by symbol from a byte source and measures stored ones by the same length
 * constant.
 */
#include "tether/FTPPassword.h"

#include <QRandomGenerator>
#include <QTextBoundaryFinder>

namespace FTPPassword {

const QString &alphabet()
{
    static const QString symbols = QStringLiteral("abcdefghjkmnpqrstuvwxyz23456789");
    return symbols;
}

QString make()
{
    return make([] { return quint8(QRandomGenerator::system()->generate() & 0xff); });
}

QString make(const std::function<quint8()> &nextByte)
{
    const QString &symbols = alphabet();
    const int count = int(symbols.size());
    // 248 = 8 × 31: the bytes 248...255 would favour the first symbols.
    const int limit = 256 - 256 % count;
    QString password;
    password.reserve(length);
    while (password.size() < length) {
        const int byte = nextByte();
        // Byte 40 gives 40 % 31 = 9, the symbol "k"; 250 is dropped and another byte drawn. A
        // source that gives only bytes from 248 up would never end the loop.
        if (byte < limit)
            password.append(symbols.at(byte % count));
    }
    return password;
}

bool isLongEnough(const QString &password)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, password);
    int characters = 0;
    // The finder gives -1 past the end, also for an empty text. A letter with a combining accent
    // counts once.
    while (finder.toNextBoundary() > 0) {
        if (++characters >= length)
            return true;
    }
    return false;
}

} // namespace FTPPassword
