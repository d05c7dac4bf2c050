#pragma once

#include "ingest/VerifiedCopy.h"
#include "naming/NamePattern.h"

#include "support/Tools.h"

#include <QApplication>
#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QList>
#include <QStringList>
#include <QWidget>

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

// Types one character as the keyboard would, any character (QTest's own key clicks take ASCII).
inline void typeCharacter(QWidget *widget, const QString &character)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &release);
}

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
