#pragma once

#include "ingest/NamePattern.h"
#include "ingest/VerifiedCopy.h"

#include "support/Tools.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

// Helpers shared by the import tests.

// Makes the copies fail as `hook` says for the life of the object.
struct FaultGuard
{
    explicit FaultGuard(VerifiedCopy::FaultHook hook)
    {
        VerifiedCopy::setFaultForTesting(std::move(hook));
    }
    ~FaultGuard() { VerifiedCopy::setFaultForTesting({}); }
};

inline QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The block kinds offered for import names and for export names.
inline const QList<NameToken::Kind> kIngestKinds { NameToken::Kind::date, NameToken::Kind::time,
    NameToken::Kind::session, NameToken::Kind::counter, NameToken::Kind::camera,
    NameToken::Kind::original, NameToken::Kind::text };
inline const QList<NameToken::Kind> kExportKinds { NameToken::Kind::text, NameToken::Kind::original,
    NameToken::Kind::counter, NameToken::Kind::date, NameToken::Kind::time, NameToken::Kind::camera,
    NameToken::Kind::folder };
