#pragma once

#include "people/FaceRecord.h"
#include "people/Person.h"
#include "platform/vision/FeaturePrint.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

// The people the user has named, kept in "personas.json" in the application support folder (a
// compact JSON array of Person objects), with the likeness threshold of recognition (the setting
// "faceThreshold", 0.45 when unset) and the decoded sample prints. Main thread only; every change
// reaches PeopleNames before personsChanged and is saved at once. A file that cannot be decoded
// loads as an empty library and is copied aside ("personas-ilegible-<date>.json") before the first
// save replaces it.
class PeopleLibrary final : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxSamples = 40;
    static constexpr double defaultThreshold = 0.45;

    // The library of the application, on the standard file, made on first use.
    static PeopleLibrary &shared();
    // A library on `filePath`, loaded from it.
    explicit PeopleLibrary(const QString &filePath, QObject *parent = nullptr);

    QString filePath() const { return m_filePath; }

    const QList<Person> &persons() const { return m_persons; }
    // Notifies only when the list differs; does not save.
    void setPersons(const QList<Person> &persons);
    double threshold() const { return m_threshold; }
    // Always stores "faceThreshold"; notifies only when the value differs.
    void setThreshold(double threshold);

    // The first person with this id.
    const Person *person(const QUuid &id) const;
    // Adds a person with this name and a new id, sorts and saves.
    QUuid create(const QString &name);
    // Renames the first person with this id, sorts and saves; an unknown id changes nothing.
    void rename(const QUuid &id, const QString &name);
    // Removes every person with this id and saves.
    void deletePerson(const QUuid &id);
    // Forgets everybody, saves, deletes the file and clears the face cache.
    void deleteAll();
    // Adds the prints of the records that the person lacks, keeps the last 40 and takes the
    // first record's thumbnail when the person has none; saves.
    void addSamples(const QUuid &id, const QList<FaceRecord> &records);
    // Removes the samples equal to `print` from the first person with this id and saves.
    void removeSample(const QUuid &id, const QByteArray &print);
    // The person's samples that decode, in order; cached until the samples change.
    QList<FeaturePrint> prints(const QUuid &id);

    // Writes the file (a damaged one is copied aside first).
    void save();

    // The standard file: the application support folder plus "personas.json"; the folder is
    // made on the way, and the path is the same when it cannot be.
    static QString standardFilePath();

Q_SIGNALS:
    void personsChanged();
    void thresholdChanged();

private:
    // Sorted before it is set, so that observers never see the list out of order.
    static QList<Person> sortedByName(QList<Person> persons);
    void refreshNames() const;

    QString m_filePath;
    QList<Person> m_persons;
    double m_threshold = defaultThreshold;
    QHash<QUuid, QList<FeaturePrint>> m_decoded;
    // The file was there and could not be decoded: keep it before replacing it.
    bool m_damaged = false;
};
