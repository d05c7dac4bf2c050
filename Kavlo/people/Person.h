#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A person the user has named: sample face prints (archives of FeaturePrint, at most 40) taken
// from faces the user gave them, and a face thumbnail (JPEG).
struct Person
{
    QUuid id;
    QString name;
    QList<QByteArray> samples;
    std::optional<QByteArray> thumb;

    // {"id" (uppercase, 36 characters), "name", "samples" (Base64 texts), "thumb" (absent when
    // none)}.
    QJsonObject toJson() const;
    // None when "id", "name" or "samples" is missing or of the wrong type, or a text is not
    // Base64 or an id.
    static std::optional<Person> fromJson(const QJsonObject &object);

    friend bool operator==(const Person &, const Person &) = default;
};
