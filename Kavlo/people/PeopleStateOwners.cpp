// Recognising the named people in the faces of the open folder, and writing their names into
// the photos' IPTC persons list.

#include "model/AppState.h"
#include "people/PeopleState.h"

#include "iptc/WriteIPTC.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "people/PeopleIPTC.h"
#include "people/PeopleLibrary.h"

#include <QFuture>

#include <limits>

// A reference is only a photo's id and a position in that photo's face list, so it can outlive the
// index it was made from. A photo not in the index, or a position outside the list, gives none.
std::optional<FaceRecord> PeopleState::faceRecord(const FaceRef &ref) const
{
    const auto it = m_faceIndex.constFind(ref.photo);
    if (it == m_faceIndex.constEnd() || ref.index < 0 || ref.index >= it->size())
        return std::nullopt;
    return it->at(ref.index);
}

// Prints are unarchived the first time they are asked for and kept by reference. The kept prints
// are looked up before the index, so a hit does not check that the face still exists: the two must
// be emptied together, as resetFaces does. A print that cannot be unarchived is not kept.
std::optional<FeaturePrint> PeopleState::facePrint(const FaceRef &ref)
{
    const auto cached = m_facePrints.constFind(ref);
    if (cached != m_facePrints.constEnd())
        return *cached;
    const std::optional<FaceRecord> record = faceRecord(ref);
    if (!record)
        return std::nullopt;
    std::optional<FeaturePrint> print = FeaturePrint::unarchive(record->print);
    if (print)
        m_facePrints.insert(ref, *print);
    return print;
}

// The distance to a person is that to the nearest of their sample prints, not an average. None
// when the face has no print or no sample gives a usable distance.
std::optional<float> PeopleState::faceDistance(const FaceRef &ref, const QUuid &person)
{
    const std::optional<FeaturePrint> print = facePrint(ref);
    if (!print)
        return std::nullopt;
    std::optional<float> nearest;
    for (const FeaturePrint &sample : PeopleLibrary::shared().prints(person)) {
        const std::optional<float> d = print->distance(sample);
        // The largest float counts as no distance at all, so it can never become the nearest.
        if (d && *d < std::numeric_limits<float>::max() && (!nearest || *d < *nearest))
            nearest = d;
    }
    return nearest;
}

// References follow the order of the open folder's photos, then that of the faces in each; photos
// not yet analysed are passed over.
QList<FaceRef> PeopleState::allFaceRefs() const
{
    QList<FaceRef> refs;
    for (const std::shared_ptr<Photo> &photo : std::as_const(m_state.photos())) {
        const auto it = m_faceIndex.constFind(photo->id());
        if (it == m_faceIndex.constEnd())
            continue;
        for (int index = 0; index < it->size(); ++index)
            refs.append({ photo->id(), index });
    }
    return refs;
}

// Each face goes to at most one person, the nearest within the library's threshold, which is
// itself included. With a threshold of 0.6, distances of 0.55 and 0.48 give the face to the second
// person; at equal distances the person listed first keeps it.
QHash<FaceRef, QUuid> PeopleState::matchFaces()
{
    PeopleLibrary &library = PeopleLibrary::shared();
    QHash<FaceRef, QUuid> owners;
    if (library.persons().isEmpty())
        return owners;
    const auto threshold = float(library.threshold());
    const QList<Person> persons = library.persons();
    for (const FaceRef &ref : allFaceRefs()) {
        std::optional<QUuid> best;
        float bestDistance = 0;
        for (const Person &person : persons) {
            if (person.samples.isEmpty())
                continue;
            const std::optional<float> d = faceDistance(ref, person.id);
            if (d && *d <= threshold && (!best || *d < bestDistance)) {
                best = person.id;
                bestDistance = *d;
            }
        }
        if (best)
            owners.insert(ref, *best);
    }
    return owners;
}

// Works everything out again from the current index and library, so a photo whose faces no longer
// match anyone loses its earlier ids. Two faces of one person in a photo count once, as the ids
// are a set.
void PeopleState::applyOwners()
{
    const QHash<FaceRef, QUuid> owners = matchFaces();
    QHash<QUuid, QSet<QUuid>> people;
    for (auto it = owners.constBegin(); it != owners.constEnd(); ++it)
        people[it.key().photo].insert(it.value());
    for (const std::shared_ptr<Photo> &photo : std::as_const(m_state.photos())) {
        const QSet<QUuid> ids = people.value(photo->id());
        if (ids == photo->personIDs())
            continue;
        photo->setPersonIDs(ids);
        // Dropped only where the people changed; the other photos keep their cache.
        photo->setSearchCache(std::nullopt);
    }
    // Raised even when no photo changed.
    setPeopleVersion(peopleVersion() + 1);
    // The filter is applied again only if it has a person, words, advanced conditions or metadata
    // values.
    const PhotoFilter &current = m_state.filter();
    if (current.person || !current.words.isEmpty() || current.advanced
        || current.metaValueCount() > 0)
        m_state.app().applyFilter(current);
}

// With a person given, only that name goes into the photos showing them; without one, each photo
// with recognised people gets all of their names. Returning early gives a finished future.
QFuture<void> PeopleState::writePeopleToIPTC(const std::optional<QUuid> &person)
{
    AppState::PhotoList chosen;
    for (const std::shared_ptr<Photo> &photo : std::as_const(m_state.photos())) {
        if (person ? photo->personIDs().contains(*person) : !photo->personIDs().isEmpty())
            chosen.append(photo);
    }
    if (chosen.isEmpty()) {
        m_state.showToast(QStringLiteral("No hay imágenes con personas reconocidas"));
        return QtFuture::makeReadyFuture();
    }
    // The write refuses to start under another operation's progress: the window stays open
    // then, so the request is not lost unseen.
    if (m_state.progress())
        return QtFuture::makeReadyFuture();
    // The names are gathered before the write begins, and the callback holds its own copy, so it
    // touches neither the photos nor the library.
    QHash<QString, QStringList> names;
    const PeopleLibrary &library = PeopleLibrary::shared();
    for (const std::shared_ptr<Photo> &photo : std::as_const(chosen)) {
        const QList<QUuid> ids = person ? QList<QUuid> { *person } : photo->personIDs().values();
        QStringList found;
        for (const QUuid &id : ids) {
            // An id the library does not know adds no name.
            if (const Person *named = library.person(id))
                found.append(named->name);
        }
        names.insert(photo->url(), PeopleIPTC::sortedNames(found));
    }
    m_state.setActiveSheet(std::nullopt);
    return writeIPTC(m_state, chosen, QStringLiteral("Escribiendo personas en IPTC"),
        [names](
            const IPTCData &current, const IPTCTarget &target, const std::optional<PhotoMeta> &) {
            // The names are keyed by the photo's url, so the target's primary has to be that same
            // text; otherwise the list of names is empty.
            return PeopleIPTC::mergePersonNames(current, names.value(target.primary));
        });
}

void PeopleState::openPeople()
{
    if (m_state.activeSheet() || m_state.progress())
        return;
    m_state.setActiveSheet(SheetKind::people);
    // Unlike scanAfterLoad, this does not ask for a named person first. With a pass under way or
    // nothing left to analyse, the call changes nothing.
    startFaceScan();
}
