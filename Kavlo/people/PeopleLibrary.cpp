/*
 * Keeps the named people in memory as the authoritative list and mirrors it to a JSON file. Edits
 * to a person work on a copy of the list, pass it to setPersons, which refreshes the shared names
 * and notifies, and then call save. Sample prints are stored as archives and decoded on demand
 * into a cache by person, so whatever changes a person's samples must also drop that person's
 * cache entry. A file that fails to decode sets a flag that save deals with before writing.
 */
#include "people/PeopleLibrary.h"

#include "model/NameOrder.h"
#include "model/PeopleNames.h"
#include "people/FaceCache.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/log/ArchivosLog.h"
#include "platform/paths/AppPaths.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

const QString kFileName = QStringLiteral("personas.json");
const QString kThresholdKey = QStringLiteral("faceThreshold");

} // namespace

PeopleLibrary &PeopleLibrary::shared()
{
    // Allocated and never deleted, so no destructor runs while other statics are torn down at
    // exit.
    static PeopleLibrary *library = new PeopleLibrary(standardFilePath());
    return *library;
}

QString PeopleLibrary::standardFilePath()
{
    // The folder is made when missing. When it cannot be, the file stays where the next launch
    // looks for it: the saves fail quietly and memory stays authoritative.
    const QString folder = AppPaths::appSupportDir();
    AppPaths::ensureDir(folder);
    return QDir(folder).filePath(kFileName);
}

PeopleLibrary::PeopleLibrary(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    m_threshold = Preferences::shared().doubleValue(kThresholdKey).value_or(defaultThreshold);
    QFile file(m_filePath);
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        QList<Person> persons;
        // A document that is not an array yields an empty one, so the loop is skipped and this
        // stays false. One bad entry rejects the whole file: loading only the good ones would let
        // the next save drop the rest.
        bool ok = document.isArray();
        for (const QJsonValue &value : document.array()) {
            const std::optional<Person> person
                = value.isObject() ? Person::fromJson(value.toObject()) : std::nullopt;
            if (!person) {
                ok = false;
                break;
            }
            persons.append(*person);
        }
        if (ok)
            m_persons = persons;
        else
            m_damaged = true;
    }
    refreshNames();
}

void PeopleLibrary::setPersons(const QList<Person> &persons)
{
    // Callers must pass an edited copy, as this comparison is what decides whether anyone is told.
    if (persons == m_persons)
        return;
    m_persons = persons;
    // The names others look people up by follow before anyone hears of the change.
    refreshNames();
    Q_EMIT personsChanged();
}

void PeopleLibrary::setThreshold(double threshold)
{
    // Stored before the comparison, so choosing 0.45 while the setting is unset still records it,
    // though nothing is notified.
    Preferences::shared().setValue(kThresholdKey, threshold);
    if (threshold == m_threshold)
        return;
    m_threshold = threshold;
    Q_EMIT thresholdChanged();
}

const Person *PeopleLibrary::person(const QUuid &id) const
{
    const auto it = std::find_if(m_persons.cbegin(), m_persons.cend(),
        [&](const Person &person) { return person.id == id; });
    // Points into m_persons: the pointer must not be kept across a change of the list.
    return it == m_persons.cend() ? nullptr : &*it;
}

QUuid PeopleLibrary::create(const QString &name)
{
    QList<Person> persons = m_persons;
    const QUuid id = QUuid::createUuid();
    persons.append({ id, name, {}, std::nullopt });
    setPersons(sortedByName(persons));
    save();
    return id;
}

void PeopleLibrary::rename(const QUuid &id, const QString &name)
{
    QList<Person> persons = m_persons;
    const auto it = std::find_if(
        persons.begin(), persons.end(), [&](const Person &person) { return person.id == id; });
    if (it == persons.end())
        return;
    it->name = name;
    setPersons(sortedByName(persons));
    save();
}

void PeopleLibrary::deletePerson(const QUuid &id)
{
    QList<Person> persons = m_persons;
    // An unknown id leaves the list equal, so setPersons stays silent, but the file is still
    // written.
    persons.removeIf([&](const Person &person) { return person.id == id; });
    setPersons(persons);
    m_decoded.remove(id);
    save();
}

void PeopleLibrary::deleteAll()
{
    setPersons({});
    m_decoded.clear();
    save();
    QFile::remove(m_filePath);
    FaceCache::shared().clear();
}

void PeopleLibrary::addSamples(const QUuid &id, const QList<FaceRecord> &records)
{
    QList<Person> persons = m_persons;
    const auto it = std::find_if(
        persons.begin(), persons.end(), [&](const Person &person) { return person.id == id; });
    // The check for empty records also guards the call to first() below.
    if (it == persons.end() || records.isEmpty())
        return;
    for (const FaceRecord &record : records) {
        // Prints are compared byte for byte, and against those just appended, so repeats within
        // the records are dropped as well. A print already held keeps its old place and does not
        // become newer.
        if (!it->samples.contains(record.print))
            it->samples.append(record.print);
    }
    // Samples run from oldest to newest: 38 held plus 5 new make 43, and mid(3) drops the three
    // oldest.
    if (it->samples.size() > maxSamples)
        it->samples = it->samples.mid(it->samples.size() - maxSamples);
    if (!it->thumb)
        it->thumb = records.first().thumb;
    setPersons(persons);
    // The cached prints were decoded from the old samples, and prints() would go on returning
    // them.
    m_decoded.remove(id);
    save();
}

void PeopleLibrary::removeSample(const QUuid &id, const QByteArray &print)
{
    QList<Person> persons = m_persons;
    const auto it = std::find_if(
        persons.begin(), persons.end(), [&](const Person &person) { return person.id == id; });
    if (it == persons.end())
        return;
    it->samples.removeAll(print);
    setPersons(persons);
    m_decoded.remove(id);
    save();
}

QList<FeaturePrint> PeopleLibrary::prints(const QUuid &id)
{
    const auto cached = m_decoded.constFind(id);
    if (cached != m_decoded.constEnd())
        return *cached;
    QList<FeaturePrint> decoded;
    if (const Person *found = person(id)) {
        for (const QByteArray &sample : found->samples) {
            // Samples that do not decode are skipped, so positions in the result need not match
            // those in the person's samples.
            if (std::optional<FeaturePrint> print = FeaturePrint::unarchive(sample))
                decoded.append(std::move(*print));
        }
    }
    // An empty result is cached too, so a person without usable samples is not decoded again on
    // each call.
    m_decoded.insert(id, decoded);
    return decoded;
}

void PeopleLibrary::save()
{
    bool write = true;
    if (m_damaged) {
        const DamagedFile::Result kept = DamagedFile::keepAside(m_filePath);
        if (kept) {
            ArchivosLog::error(QStringLiteral("La biblioteca de personas estaba dañada; se ha "
                                              "guardado una copia aparte"),
                kept.path);
            // Cleared only once the copy exists, so it is made a single time; after a failure the
            // flag stays and the next save tries again.
            m_damaged = false;
        } else {
            // Never replace the only copy of the user's people: memory stays authoritative
            // until the damaged file can be kept.
            ArchivosLog::error(QStringLiteral("No se ha podido apartar la biblioteca de personas "
                                              "dañada: %1")
                                   .arg(kept.error),
                m_filePath);
            write = false;
        }
    }
    if (write) {
        QJsonArray array;
        for (const Person &person : m_persons)
            array.append(person.toJson());
        AtomicFile::write(m_filePath, QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
}

QList<Person> PeopleLibrary::sortedByName(QList<Person> persons)
{
    const QCollator collator = nameCollator();
    // The stable sort keeps names that compare equal in their existing order, so a person just
    // appended by create lands after namesakes.
    std::stable_sort(persons.begin(), persons.end(),
        [&](const Person &a, const Person &b) { return collator.compare(a.name, b.name) < 0; });
    return persons;
}

void PeopleLibrary::refreshNames() const
{
    QList<PeopleNames::Entry> entries;
    for (const Person &person : m_persons)
        entries.append({ person.id, person.name });
    // Hands over the whole list rather than a difference, so renames and removals need no separate
    // handling.
    PeopleNames::shared().setList(entries);
}
