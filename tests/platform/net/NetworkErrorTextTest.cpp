// Every network error Qt can report has a Spanish text of its own, with none of the English of
// Qt's names for it.

#include "platform/net/NetworkErrorText.h"

#include <QMetaEnum>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The words of an enumerator's name ("ConnectionRefusedError": "Connection", "Refused"), those
// of four letters or more and not shared with Spanish.
QStringList englishWords(const char *key)
{
    static const QStringList shared { QStringLiteral("Error"), QStringLiteral("Proxy") };
    QStringList words;
    // Splits at capitals: "SslHandshakeFailedError" gives Ssl, Handshake, Failed and Error. Ssl is
    // too short and Error is shared, so Handshake and Failed remain.
    const QRegularExpression word(QStringLiteral("[A-Z][a-z]+"));
    QRegularExpressionMatchIterator found = word.globalMatch(QString::fromLatin1(key));
    while (found.hasNext()) {
        const QString next = found.next().captured();
        if (next.size() >= 4 && !shared.contains(next))
            words << next;
    }
    return words;
}

// Walks the enum through Qt's meta-object, so a value added by a newer Qt is tested without a
// change here. The value equal to noError must have an empty text; the others need one that starts
// in lower case and has no final full stop.
void expectSpanishForEveryValue(
    const QMetaEnum &values, const std::function<QString(int)> &text, int noError)
{
    ASSERT_TRUE(values.isValid());
    for (int i = 0; i < values.keyCount(); ++i) {
        const int value = values.value(i);
        SCOPED_TRACE(values.key(i));
        const QString spanish = text(value);
        if (value == noError) {
            EXPECT_TRUE(spanish.isEmpty());
            continue;
        }
        EXPECT_FALSE(spanish.isEmpty());
        EXPECT_TRUE(spanish.at(0).isLower()) << spanish.toStdString();
        EXPECT_FALSE(spanish.endsWith(QLatin1Char('.'))) << spanish.toStdString();
        for (const QString &word : englishWords(values.key(i))) {
            // Whole words only, in either case: "Protocol" is not found inside "protocolo", but
            // would be if it stood alone.
            EXPECT_FALSE(spanish.contains(
                QRegularExpression(QStringLiteral("\\b") + word + QStringLiteral("\\b"),
                    QRegularExpression::CaseInsensitiveOption)))
                << spanish.toStdString() << " has " << word.toStdString();
        }
    }
}

} // namespace

TEST(NetworkErrorText, EverySocketErrorHasASpanishText)
{
    // SocketError has no value for success, and its lowest is -1 for an unknown error. Passing -2
    // matches none of them, so every one must have a text.
    expectSpanishForEveryValue(
        QMetaEnum::fromType<QAbstractSocket::SocketError>(),
        [](int value) { return NetworkErrorText::socket(QAbstractSocket::SocketError(value)); },
        -2);
    EXPECT_EQ(NetworkErrorText::socket(QAbstractSocket::AddressInUseError),
        QStringLiteral("el puerto está ocupado por otra app"));
    EXPECT_EQ(NetworkErrorText::socket(QAbstractSocket::SocketAccessError),
        QStringLiteral("no hay permiso para usar ese puerto"));
}

TEST(NetworkErrorText, EveryReplyErrorHasASpanishText)
{
    // Here the enum does have a success value, NoError, and its text must be empty.
    expectSpanishForEveryValue(
        QMetaEnum::fromType<QNetworkReply::NetworkError>(),
        [](int value) { return NetworkErrorText::reply(QNetworkReply::NetworkError(value)); },
        QNetworkReply::NoError);
    EXPECT_EQ(NetworkErrorText::reply(QNetworkReply::ConnectionRefusedError),
        QStringLiteral("el servidor rechaza la conexión"));
    EXPECT_EQ(NetworkErrorText::reply(QNetworkReply::HostNotFoundError),
        QStringLiteral("no se encuentra el servidor (revisa la dirección)"));
}
