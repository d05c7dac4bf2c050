// Marks: setting marks on one photo as the mark commands do, and reading a folder's marks as a
// folder load sees them.
//
//   marks set --files A[,B...] [--storage folderFile|xmp] [--color N] [--rating N]
//             [--tag|--untag] [--turn N] [--orientation N] [--loop N] [--vary F]
//       The photo made of the files gets its stored marks (as a load gives them), then the
//       changes; the marks are stored as the commands store them (a turn through the rotate
//       command), and the writes are drained and flushed as at quit. --orientation gives the
//       photo's EXIF orientation, as the metadata pass would have read it. --loop N marks the
//       photo N times (0: until killed), flushing after each, printing each round; --vary
//       color|rating makes each round change that field only (both by default).
//       Prints {"key","marks","xmp","errors"}: "errors" holds every failed or refused write
//       (marks file, sidecar, marks attribute), one line each; the exit status is 1 when there
//       is any.
//   marks read DIR [--storage folderFile|xmp]
//       {"<file key>": {marks}} for every photo of the folder.
//
// --storage sets the "marksStorage" setting for this run only.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "marks/FlushMarkWrites.h"
#include "marks/MarksBook.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "marks/XMPStore.h"
#include "model/AppState.h"
#include "model/FolderScan.h"
#include "model/Photo.h"
#include "model/ScanResult.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

QJsonObject xmpJson(const XMPMarkValues &values)
{
    QJsonObject object {
        { QStringLiteral("colorClass"), values.colorClass },
        { QStringLiteral("rating"), values.rating },
        { QStringLiteral("tagged"), values.tagged },
        { QStringLiteral("rotation"), values.rotation },
    };
    if (values.orientation)
        object.insert(QStringLiteral("orientation"), *values.orientation);
    return object;
}

std::optional<Marks> sidecarMarks(const QString &sidecar)
{
    const std::optional<XMPMarkValues> values = XMPStore::shared().readMarks(sidecar);
    if (!values)
        return std::nullopt;
    Marks marks;
    if (values->colorClass >= 1)
        marks.c = values->colorClass;
    if (values->rating >= 1)
        marks.r = values->rating;
    if (values->tagged)
        marks.t = true;
    if ((values->rotation & 3) != 0)
        marks.o = values->rotation & 3;
    return marks;
}

// The marks a folder load gives a photo: in folder-file mode the folder's marks file, then the
// files' attributes, then the sidecar; in XMP mode the sidecar, the attributes, the marks file.
Marks storedMarks(const Photo &photo, const FolderMarks &folderMarks, bool hasXMP, bool usesXMP)
{
    const QString key = photo.marksKey();
    if (!usesXMP && folderMarks.contains(key))
        return folderMarks.value(key);
    if (usesXMP && hasXMP) {
        if (const std::optional<Marks> marks = sidecarMarks(photo.sidecarURL()))
            return *marks;
    }
    for (const QString &file : photo.files()) {
        if (const std::optional<Marks> marks = MarksStore::readXattrWithLegacy(file))
            return *marks;
    }
    if (hasXMP) {
        if (const std::optional<Marks> marks = sidecarMarks(photo.sidecarURL()))
            return *marks;
    }
    if (usesXMP && folderMarks.contains(key))
        return folderMarks.value(key);
    return Marks();
}

FolderMarks folderMarksOf(const QString &folder)
{
    const std::optional<MarksFile> file = MarksFile::load(folder);
    return file ? file->marks : FolderMarks();
}

bool sidecarSeen(const ScanResult &scan, const Photo &photo)
{
    return scan.xmpKeys.contains(
        MarksFile::folderOf(photo.url()) + QLatin1Char('/') + MarksFile::fileKey(photo.url()));
}

// The attribute writes report nothing, so what they left is checked: every file of the photo
// holds its record (none when the record is empty), unless its file system keeps no attributes.
QStringList attributeErrors(const Marks &marks, const QStringList &files)
{
    QStringList errors;
    for (const QString &file : files) {
        const ExtendedAttributes::Value value
            = ExtendedAttributes::get(file, MarksStore::attributeName());
        if (value.status == ExtendedAttributes::Status::NotSupported)
            continue;
        const std::optional<Marks> stored
            = MarksStore::readXattr(file, MarksStore::attributeName());
        if (marks.isEmpty() ? stored.has_value() : stored != marks) {
            errors.append(QStringLiteral("No se pudieron guardar las marcas en el atributo de "
                                         "«%1»")
                              .arg(QFileInfo(file).fileName()));
        }
    }
    return errors;
}

std::optional<int> integerOption(const QStringList &arguments, const QString &name, bool *bad)
{
    if (!arguments.contains(name))
        return std::nullopt;
    bool ok = false;
    const int value = optionValue(arguments, name).toInt(&ok);
    if (!ok)
        *bad = true;
    return value;
}

int setCommand(const QStringList &arguments)
{
    const QString storage = optionValue(arguments, QStringLiteral("--storage"));
    if (!validStorage(storage))
        return fail(QStringLiteral("--storage takes folderFile or xmp"), 2);
    QStringList files;
    for (const QString &file : optionValue(arguments, QStringLiteral("--files"))
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts))
        files.append(absolutePath(file));
    if (files.isEmpty())
        return fail(QStringLiteral("usage: marks set --files A[,B...] [options]"), 2);
    bool bad = false;
    const std::optional<int> color = integerOption(arguments, QStringLiteral("--color"), &bad);
    const std::optional<int> rating = integerOption(arguments, QStringLiteral("--rating"), &bad);
    const std::optional<int> turn = integerOption(arguments, QStringLiteral("--turn"), &bad);
    const std::optional<int> orientation
        = integerOption(arguments, QStringLiteral("--orientation"), &bad);
    const std::optional<int> loop = integerOption(arguments, QStringLiteral("--loop"), &bad);
    if (bad)
        return fail(QStringLiteral("--color, --rating, --turn, --orientation and --loop take a "
                                   "number"),
            2);
    if (color && !ColorClasses::fromRaw(*color))
        return fail(QStringLiteral("--color takes 0 to 8"), 2);
    const QString vary = optionValue(arguments, QStringLiteral("--vary"));
    if (!vary.isEmpty() && vary != QLatin1String("color") && vary != QLatin1String("rating"))
        return fail(QStringLiteral("--vary takes color or rating"), 2);

    const ScanResult scan = scanFolder(files);
    if (scan.items.size() != 1)
        return fail(QStringLiteral("the files make %1 photos, not one").arg(scan.items.size()));

    const StorageForRun storageForRun(storage);
    AppState state(Preferences::shared());
    state.installMarksErrorRoute();
    QJsonArray errors;
    QObject::connect(&state, &AppState::toastChanged, &state, [&state, &errors] {
        if (state.toast())
            errors.append(state.toast()->message);
    });

    const std::shared_ptr<Photo> photo = Photo::make(scan.items.first());
    if (orientation) {
        PhotoMeta meta;
        meta.orientation = *orientation;
        photo->setMeta(meta);
    }
    // What a folder load does first: the folder's records into the book, the stored marks onto
    // the photo.
    const QString folder = MarksFile::folderOf(photo->url());
    const FolderMarks folderMarks = folderMarksOf(folder);
    state.book().setFolderMarks(folder, folderMarks);
    const bool hasSidecar = XMPStore::existingSidecar(photo->sidecarURL()).has_value();
    photo->applyMarks(storedMarks(*photo, folderMarks, hasSidecar, MarksStore::usesXMP()));

    const auto mark = [&](int round) {
        if (color)
            photo->setColorClass(*ColorClasses::fromRaw(*color));
        if (rating)
            photo->setRating(*rating);
        if (hasFlag(arguments, QStringLiteral("--tag")))
            photo->setTagged(true);
        if (hasFlag(arguments, QStringLiteral("--untag")))
            photo->setTagged(false);
        if (loop) {
            // Every round stores something new.
            if (vary != QLatin1String("color"))
                photo->setRating(round % 5 + 1);
            if (vary != QLatin1String("rating"))
                photo->setColorClass(*ColorClasses::fromRaw(round % 8 + 1));
        }
        if (turn)
            state.rotateSelection(*turn, AppState::PhotoList { photo });
        else
            state.storeMarks(photo);
        flushMarkWrites();
    };

    if (loop) {
        for (int round = 0; *loop == 0 || round < *loop; ++round) {
            mark(round);
            printJson(QJsonObject { { QStringLiteral("round"), round } });
        }
    } else {
        mark(0);
    }
    QCoreApplication::processEvents();
    for (const QString &error : attributeErrors(photo->marks(), photo->files()))
        errors.append(error);

    printJson(QJsonObject {
        { QStringLiteral("key"), photo->marksKey() },
        { QStringLiteral("marks"), marksJson(photo->marks()) },
        { QStringLiteral("xmp"), xmpJson(photo->xmpValues()) },
        { QStringLiteral("errors"), errors },
    });
    return errors.isEmpty() ? 0 : 1;
}

int readCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, { QStringLiteral("--storage") });
    const QString storage = optionValue(arguments, QStringLiteral("--storage"));
    if (positional.size() != 1 || !validStorage(storage))
        return fail(QStringLiteral("usage: marks read DIR [--storage folderFile|xmp]"), 2);
    const StorageForRun storageForRun(storage);
    const bool usesXMP = MarksStore::usesXMP();
    const QString folder = absolutePath(positional.first());
    const ScanResult scan = scanFolderWithSubfolderList(folder);
    const FolderMarks folderMarks = folderMarksOf(folder);
    QJsonObject result;
    for (const ScannedItem &item : scan.items) {
        const std::shared_ptr<Photo> photo = Photo::make(item);
        result.insert(photo->marksKey(),
            marksJson(storedMarks(*photo, folderMarks, sidecarSeen(scan, *photo), usesXMP)));
    }
    printJson(result);
    return 0;
}

int marksCommand(const QStringList &arguments)
{
    const QString sub = arguments.value(0);
    if (sub == QLatin1String("set"))
        return setCommand(arguments.mid(1));
    if (sub == QLatin1String("read"))
        return readCommand(arguments.mid(1));
    return fail(QStringLiteral("usage: marks set --files A[,B...] ... | marks read DIR"), 2);
}

const bool registered = registerProbeCommand(QStringLiteral("marks"),
    QStringLiteral("marks set --files A[,B...] [--storage folderFile|xmp] [--color N] "
                   "[--rating N] [--tag|--untag] [--turn N] [--orientation N] [--loop N] "
                   "[--vary color|rating] | "
                   "marks read DIR [--storage folderFile|xmp]"),
    &marksCommand);

} // namespace
