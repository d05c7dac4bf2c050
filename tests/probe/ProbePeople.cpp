// kavlo-probe subcommands of the people engine.
//
//   facerecords FILE [--raw] [--thumbs DIR]
//       {"available", "faces": [{"x", "y", "w", "h"}]}: the face records of the file, through the
//       face cache (which is saved); --thumbs writes each record's thumbnail as DIR/N.jpg.
//   printdistance A B
//       {"image": d|null, "face": d|null}: the distance between the image prints of the two files
//       (their 512-pixel previews) and between the prints of their widest faces.
//   people list | add NAME [FILE…] | rename ID NAME | delete ID | deleteall
//       [{"id", "name", "samples", "thumb"}]: the people library after the change; each FILE's
//       widest face becomes a sample of the person added.
//   facepass DIR
//       {"total", "progress": [facesDone values], "cached", "faces": {name: n},
//       "people": {name: [person names]}, "groups": [["name#index", …]]}: a face pass over the
//       folder, recognition, and the grouping of the faces that belong to nobody. "cached" counts
//       the photos whose files were in the face cache before the pass.
//   people-iptc DIR [--person NAME]
//       {"toast"}: a face pass, recognition, and the names written into the photos' IPTC.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "focus/SharpnessCache.h"
#include "imaging/ImagePipeline.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "people/FaceCache.h"
#include "people/FaceDetection.h"
#include "people/FaceGrouping.h"
#include "people/FacePass.h"
#include "people/PeopleLibrary.h"
#include "people/PeopleState.h"
#include "platform/prefs/Preferences.h"
#include "platform/vision/FaceDetector.h"
#include "platform/vision/FeaturePrint.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

namespace {

constexpr int kPrintPixels = 512;
constexpr int kWaitMs = 600000;

QJsonValue orNull(const std::optional<float> &value)
{
    return value ? QJsonValue(double(*value)) : QJsonValue(QJsonValue::Null);
}

std::optional<QList<FaceRecord>> recordsOf(const QString &path, bool raw)
{
    return FacePass::scanItem({ QUuid::createUuid(), path, raw });
}

int faceRecordsCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, { QStringLiteral("--thumbs") });
    if (positional.size() != 1)
        return fail(QStringLiteral("facerecords FILE [--raw] [--thumbs DIR]"), 2);
    const std::optional<QList<FaceRecord>> records
        = recordsOf(absolutePath(positional.first()), hasFlag(arguments, QStringLiteral("--raw")));
    FaceCache::shared().save();
    const QString thumbs = optionValue(arguments, QStringLiteral("--thumbs"));
    QJsonArray faces;
    for (qsizetype i = 0; records && i < records->size(); ++i) {
        const FaceRecord &record = records->at(i);
        faces.append(
            QJsonObject { { QStringLiteral("x"), record.x }, { QStringLiteral("y"), record.y },
                { QStringLiteral("w"), record.w }, { QStringLiteral("h"), record.h } });
        if (!thumbs.isEmpty()) {
            QDir().mkpath(absolutePath(thumbs));
            QFile file(QDir(absolutePath(thumbs)).filePath(QStringLiteral("%1.jpg").arg(i)));
            if (!file.open(QIODevice::WriteOnly) || file.write(record.thumb) != record.thumb.size())
                return fail(QStringLiteral("cannot write the thumbnails"));
        }
    }
    printJson(QJsonObject {
        { QStringLiteral("available"), records.has_value() }, { QStringLiteral("faces"), faces } });
    return 0;
}

std::optional<FeaturePrint> widestFace(const QString &path)
{
    const std::optional<QList<FaceRecord>> records = FaceDetection::detectFaces(path, false);
    if (!records || records->isEmpty())
        return std::nullopt;
    return FeaturePrint::unarchive(records->first().print);
}

int printDistanceCommand(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return fail(QStringLiteral("printdistance A B"), 2);
    const QString a = absolutePath(arguments[0]);
    const QString b = absolutePath(arguments[1]);
    std::optional<float> image;
    const std::optional<FeaturePrint> imageA = imageFeaturePrint(
        ImagePipeline::sourceThumbnail(a, kPrintPixels, ImagePipeline::FromImage::IfAbsent));
    const std::optional<FeaturePrint> imageB = imageFeaturePrint(
        ImagePipeline::sourceThumbnail(b, kPrintPixels, ImagePipeline::FromImage::IfAbsent));
    if (imageA && imageB)
        image = imageA->distance(*imageB);
    std::optional<float> face;
    const std::optional<FeaturePrint> faceA = widestFace(a);
    const std::optional<FeaturePrint> faceB = widestFace(b);
    if (faceA && faceB)
        face = faceA->distance(*faceB);
    printJson(QJsonObject {
        { QStringLiteral("image"), orNull(image) }, { QStringLiteral("face"), orNull(face) } });
    return 0;
}

QJsonArray libraryJson()
{
    QJsonArray people;
    for (const Person &person : PeopleLibrary::shared().persons())
        people.append(QJsonObject {
            { QStringLiteral("id"), person.id.toString(QUuid::WithoutBraces).toUpper() },
            { QStringLiteral("name"), person.name },
            { QStringLiteral("samples"), int(person.samples.size()) },
            { QStringLiteral("thumb"), person.thumb.has_value() } });
    return people;
}

int peopleCommand(const QStringList &arguments)
{
    const QString action = arguments.value(0);
    PeopleLibrary &library = PeopleLibrary::shared();
    if (action == QLatin1String("add") && arguments.size() >= 2) {
        const QUuid id = library.create(arguments[1]);
        for (const QString &file : arguments.mid(2)) {
            const std::optional<QList<FaceRecord>> records = recordsOf(absolutePath(file), false);
            if (!records)
                return fail(QString::fromUtf8(kFacesUnavailableText));
            if (!records->isEmpty())
                library.addSamples(id, { records->first() });
        }
        FaceCache::shared().save();
    } else if (action == QLatin1String("rename") && arguments.size() == 3) {
        library.rename(QUuid::fromString(arguments[1]), arguments[2]);
    } else if (action == QLatin1String("delete") && arguments.size() == 2) {
        library.deletePerson(QUuid::fromString(arguments[1]));
    } else if (action == QLatin1String("deleteall") && arguments.size() == 1) {
        library.deleteAll();
    } else if (action != QLatin1String("list") || arguments.size() != 1) {
        return fail(QStringLiteral(
                        "people list | add NAME [FILE…] | rename ID NAME | delete ID | deleteall"),
            2);
    }
    printJson(libraryJson());
    return 0;
}

// Opens the folder, runs a face pass over it (recording the progress) and waits for its end.
bool passOver(CoreState &state, const QString &folder, QJsonArray &progress, int &cached)
{
    QObject::connect(&state.people(), &PeopleState::facesDoneChanged, &state,
        [&] { progress.append(state.people().facesDone()); });
    if (!openAndWait(state, folder))
        return false;
    cached = 0;
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        const std::optional<QString> key = fileCacheKey(photo->previewURL());
        cached += key && FaceCache::shared().lookup(*key);
    }
    state.people().startFaceScan();
    if (!state.people().faceRun())
        return true;
    QEventLoop loop;
    QObject::connect(&state.people(), &PeopleState::facesTotalChanged, &loop, [&] {
        if (!state.people().faceRun())
            loop.quit();
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !state.people().faceRun();
}

QString faceName(const CoreState &state, const FaceRef &ref)
{
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        if (photo->id() == ref.photo)
            return QStringLiteral("%1#%2").arg(photo->name()).arg(ref.index);
    }
    return {};
}

int facePassCommand(const QStringList &arguments)
{
    if (arguments.size() != 1 || !QFileInfo(absolutePath(arguments[0])).isDir())
        return fail(QStringLiteral("facepass DIR"), 2);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    QJsonArray progress;
    int cached = 0;
    int total = 0;
    QObject::connect(&state.people(), &PeopleState::facesTotalChanged, &state, [&] {
        if (state.people().facesTotal() > 0)
            total = state.people().facesTotal();
    });
    if (!passOver(state, absolutePath(arguments[0]), progress, cached))
        return fail(QStringLiteral("the face pass did not finish"));
    QJsonObject faces;
    QJsonObject people;
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        faces.insert(photo->name(), int(state.people().faceIndex().value(photo->id()).size()));
        QStringList names;
        for (const QUuid &id : photo->personIDs()) {
            if (const Person *person = PeopleLibrary::shared().person(id))
                names.append(person->name);
        }
        names.sort();
        people.insert(photo->name(), QJsonArray::fromStringList(names));
    }
    const QList<FaceRef> unowned = FaceGrouping::unownedFaces(state, state.people().matchFaces());
    QList<QByteArray> prints;
    for (const FaceRef &ref : unowned)
        prints.append(state.people().faceRecord(ref)->print);
    QJsonArray groups;
    for (const QList<int> &group :
        FaceGrouping::groupFacesByLikeness(prints, float(PeopleLibrary::shared().threshold()))) {
        QJsonArray members;
        for (const int position : group)
            members.append(faceName(state, unowned[position]));
        groups.append(members);
    }
    printJson(
        QJsonObject { { QStringLiteral("total"), total }, { QStringLiteral("progress"), progress },
            { QStringLiteral("cached"), cached }, { QStringLiteral("faces"), faces },
            { QStringLiteral("people"), people }, { QStringLiteral("groups"), groups } });
    return 0;
}

int peopleIPTCCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, { QStringLiteral("--person") });
    if (positional.size() != 1 || !QFileInfo(absolutePath(positional[0])).isDir())
        return fail(QStringLiteral("people-iptc DIR [--person NAME]"), 2);
    std::optional<QUuid> person;
    if (arguments.contains(QStringLiteral("--person"))) {
        const QString name = optionValue(arguments, QStringLiteral("--person"));
        for (const Person &candidate : PeopleLibrary::shared().persons()) {
            if (candidate.name == name)
                person = candidate.id;
        }
        if (!person)
            return fail(QStringLiteral("no person named %1").arg(name), 2);
    }
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    QJsonArray progress;
    int cached = 0;
    if (!passOver(state, absolutePath(positional[0]), progress, cached))
        return fail(QStringLiteral("the face pass did not finish"));
    QFuture<void> write = state.people().writePeopleToIPTC(person);
    write.waitForFinished();
    // The write's own end (its toast) comes back through the event loop.
    if (!state.toast()) {
        QEventLoop loop;
        QObject::connect(&state, &CoreState::toastChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    printJson(QJsonObject { { QStringLiteral("toast"),
        state.toast() ? QJsonValue(state.toast()->message) : QJsonValue() } });
    return 0;
}

const bool registered
    = registerProbeCommand(QStringLiteral("facerecords"),
          QStringLiteral("facerecords FILE [--raw] [--thumbs DIR]"), &faceRecordsCommand)
    && registerProbeCommand(
        QStringLiteral("printdistance"), QStringLiteral("printdistance A B"), &printDistanceCommand)
    && registerProbeCommand(QStringLiteral("people"),
        QStringLiteral("people list | add NAME [FILE…] | rename ID NAME | delete ID | deleteall"),
        &peopleCommand)
    && registerProbeCommand(
        QStringLiteral("facepass"), QStringLiteral("facepass DIR"), &facePassCommand)
    && registerProbeCommand(QStringLiteral("people-iptc"),
        QStringLiteral("people-iptc DIR [--person NAME]"), &peopleIPTCCommand);

} // namespace
