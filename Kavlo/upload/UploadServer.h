#pragma once

#include <QString>
#include <QUuid>

// One upload destination. The upload feature gives it its protocol, host, port, user, folder
// and export preset; the menus use its identity and name.
struct UploadServer
{
    QUuid id;
    QString name;

    friend bool operator==(const UploadServer &, const UploadServer &) = default;
};
