#pragma once

#include "marks/IPTCData.h"

#include <QString>
#include <QUuid>

// A named set of IPTC values the user applies to photos in one go.
struct IPTCTemplate
{
    QUuid id;
    QString name;
    IPTCData data;
};
