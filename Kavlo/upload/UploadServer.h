#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The protocol of an upload server, stored as its raw text.
enum class UploadProto { ftp, ftpsExplicit, ftpsImplicit, sftp };

namespace UploadProtos {

// Every case, in picker order.
const QList<UploadProto> &allCases();
QString rawValue(UploadProto proto);
std::optional<UploadProto> fromRaw(const QString &text);
// "FTP", "FTPS (TLS explícito)", "FTPS implícito", "SFTP (SSH)".
QString label(UploadProto proto);
// 21, 21, 990, 22.
qint64 defaultPort(UploadProto proto);

} // namespace UploadProtos

// One upload destination: where photos go, how they are prepared and the colour rules that go
// with it. Its password is not part of it: the keychain keeps it under the id's text.
struct UploadServer
{
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Servidor nuevo");
    UploadProto proto = UploadProto::ftpsExplicit;
    QString host;
    qint64 port = 21;
    QString user;
    QString folder = QStringLiteral("/");
    bool passive = true;
    bool verifyCert = true;
    bool tempRename = true;
    std::optional<QUuid> presetID;
    qint64 colorAfter = 0;
    qint64 autoColor = 0;
    bool skipSent = true;

    // The id as upper-case UUID text: the keychain account and the ledger's key.
    QString idText() const;
    // "<label> · [user@]host".
    QString summary() const;

    // The members in field order, compact, "presetID" left out when there is none.
    void appendJson(QByteArray &out) const;
    // Every key but "presetID" is required with its JSON type; nothing when one is missing or
    // wrong. Other keys are ignored.
    static std::optional<UploadServer> fromJson(const QJsonObject &object);

    friend bool operator==(const UploadServer &, const UploadServer &) = default;
};

namespace UploadIds {

// Upper-case 8-4-4-4-12 text.
QString text(const QUuid &id);
// The UUID of such a text (any letter case); nothing for any other text.
std::optional<QUuid> fromText(const QString &text);

} // namespace UploadIds
