#pragma once

#include "marks/Marks.h"
#include "model/FolderScan.h"
#include "model/Photo.h"
#include "model/ScanResult.h"
#include "platform/prefs/Preferences.h"

#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

// Waits until `condition` holds, up to `milliseconds`, handling the main thread's events
// meanwhile; true when it held.
inline bool waitUntil(const std::function<bool()> &condition, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// The one photo the files make.
inline std::shared_ptr<Photo> photoOf(const QStringList &files)
{
    const ScanResult scan = scanFolder(files);
    if (scan.items.size() != 1)
        return nullptr;
    return Photo::make(scan.items.first());
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Marks with only these stars.
inline Marks rating(int stars)
{
    Marks marks;
    marks.r = stars;
    return marks;
}

inline QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The JSON object on the last line the probe prints for these arguments; the probe must succeed.
inline QJsonObject probe(const QStringList &arguments)
{
    const ToolResult result = runProbe(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out.trimmed().split('\n').last()).object();
}

// kavlo-probe run with arguments given as bytes, so that a file name that is not UTF-8 reaches
// it as it is (QProcess writes every argument as UTF-8, a byte that is not as U+FFFD).
ToolResult runProbeWithBytes(const QList<QByteArray> &arguments);

// Sets a preference for the life of the object, removing it afterwards.
class PreferenceScope final
{
public:
    PreferenceScope(const QString &key, const QVariant &value)
        : m_key(key)
    {
        Preferences::shared().setValue(key, value);
    }
    ~PreferenceScope() { Preferences::shared().remove(m_key); }
    PreferenceScope(const PreferenceScope &) = delete;
    PreferenceScope &operator=(const PreferenceScope &) = delete;

private:
    QString m_key;
};

// Collects the messages of the file log ("archivos") while it lives, from any thread.
class LogCapture final
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages() const;

private:
    QtMessageHandler m_previous = nullptr;
};
