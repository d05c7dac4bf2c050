// The IPTC write run: progress, outcome messages, summaries refreshed from what the files hold,
// marks attributes written again, a state that goes away mid-run, the refused run, and real
// files read back by exiftool.

#include "iptc/IPTCState.h"
#include "iptc/WriteIPTC.h"

#include "model/OpProgress.h"
#include "model/Toast.h"
#include "iptc/IPTCLibrary.h"
#include "marks/IPTCTarget.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/queue/SerialQueue.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// The first file is the photo's own and the last one its preview; with a single file they are the
// same. The list must not be empty, as first() and last() need an element.
std::shared_ptr<Photo> photoOf(const QStringList &files)
{
    ScannedItem item;
    item.url = files.first();
    item.previewURL = files.last();
    item.files = files;
    item.sidecarURL = IPTCTarget::sidecarPath(item.url);
    return Photo::make(item);
}

// Uses EXPECT because ASSERT needs a function that returns void: a failed write is recorded
// against the test, and the path is returned all the same.
QString jpegIn(const TempDir &dir, const QString &name, const QMap<QString, QString> &tags = {})
{
    const QString path = dir.filePath(name);
    FixtureMaker::JpegOptions options;
    options.tags = tags;
    EXPECT_TRUE(FixtureMaker::writeJpeg(path, options));
    return path;
}

IPTCData values(const QHash<QString, QString> &text, const QHash<QString, QStringList> &lists = {})
{
    return IPTCData { text, lists };
}

// Passes just the filled keys, so a field that data leaves empty is not among those the transform
// sets. The code table is empty, so no person code can be expanded here.
IPTCTransform setting(const IPTCData &data)
{
    const QList<IPTCKey> filled = data.filledKeys();
    return templateTransform(
        data, QSet<IPTCKey>(filled.cbegin(), filled.cend()), IPTCListMode::add, {}, true);
}

// Runs a write and the event loop until it has finished on the main thread.
bool runAndWait(AppState &state, const AppState::PhotoList &photos, const IPTCTransform &transform,
    bool *completed = nullptr)
{
    // The completion holds this local by reference, which is why the function waits for it before
    // returning.
    bool done = false;
    const QFuture<void> future
        = writeIPTC(state, photos, QStringLiteral("Probando"), transform, [&done, completed] {
              done = true;
              if (completed)
                  *completed = true;
          });
    // Both conditions count: the completion has run inside the event loop that qWaitFor turns, and
    // the future has finished. After 30 seconds without the completion the result is false.
    return QTest::qWaitFor([&done] { return done; }, 30000) && future.isFinished();
}

// No toast reads as an empty string, so a comparison with an expected message fails instead of
// dereferencing an empty optional.
QString toastOf(const AppState &state)
{
    return state.toast() ? state.toast()->message : QString();
}

TEST(IPTCWriteRun, showsProgressAfterPhotosOneFourSevenAndTheLast)
{
    TempDir dir;
    AppState::PhotoList photos;
    for (int i = 0; i < 10; ++i)
        photos.append(photoOf({ jpegIn(dir, QStringLiteral("IMG_%1.jpg").arg(i)) }));
    // The first value is the 0 shown at the start. Then come photo 1, each third one after it, and
    // the last: ten photos give 1, 4, 7 and 10, while three give 1 and 3, the 3 being there just
    // because it is the last.
    const QList<std::pair<int, QList<qint64>>> cases { { 10, { 0, 1, 4, 7, 10 } }, { 1, { 0, 1 } },
        { 3, { 0, 1, 3 } } };
    for (const auto &[count, expected] : cases) {
        SCOPED_TRACE(count);
        AppState state;
        QList<qint64> seen;
        // The signal can also announce that progress was cleared; that leaves no value to read, so
        // it is not recorded.
        QObject::connect(&state, &AppState::progressChanged, &state, [&state, &seen] {
            if (state.progress())
                seen.append(state.progress()->done);
        });
        // The cases share the same files, so the later two write a city that is already there;
        // progress and toast still count those photos.
        ASSERT_TRUE(runAndWait(state, photos.mid(0, count),
            setting(values({ { QStringLiteral("city"), QStringLiteral("Lugo") } }))));
        EXPECT_EQ(seen, expected);
        EXPECT_FALSE(state.progress());
        EXPECT_EQ(toastOf(state),
            count == 1 ? QStringLiteral("Datos IPTC guardados")
                       : QStringLiteral("Datos IPTC guardados en %1 imágenes").arg(count));
    }
}

TEST(IPTCWriteRun, aRefusedRunWritesNothingAndRunsItsCompletionAtOnce)
{
    TempDir dir;
    const QString path = jpegIn(dir, QStringLiteral("IMG_1.jpg"));
    const QByteArray before = dir.read(QStringLiteral("IMG_1.jpg"));
    AppState state;
    // Progress that is already showing stands for another operation under way, and that makes the
    // write refuse to start.
    state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 4 });
    bool completed = false;
    writeIPTC(state, { photoOf({ path }) }, QStringLiteral("Probando"),
        setting(values({ { QStringLiteral("city"), QStringLiteral("Lugo") } })),
        [&completed] { completed = true; });
    // No event loop has turned since the call, so the completion must have run inside writeIPTC
    // itself.
    EXPECT_TRUE(completed);
    // The refused run must leave the other operation's progress in place.
    EXPECT_EQ(state.progress()->title, QStringLiteral("Copiando"));
    completed = false;
    state.setProgress(std::nullopt);
    // The second reason for a refusal: with progress cleared, the empty photo list alone ends the
    // run at once.
    writeIPTC(
        state, {}, QStringLiteral("Probando"), setting({}), [&completed] { completed = true; });
    EXPECT_TRUE(completed);
    // Delivers whatever a refused run might have queued, so that a late toast or progress would
    // show up in the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(dir.read(QStringLiteral("IMG_1.jpg")), before);
    EXPECT_FALSE(state.toast());
    EXPECT_FALSE(state.progress());
}

// Captures the lines of the file log.
QStringList &loggedLines()
{
    // A Qt message handler is a plain function pointer and cannot capture a variable, so the lines
    // are kept in a static that both the handler and the test reach.
    static QStringList lines;
    return lines;
}

// While installed it takes the place of the previous handler and does not pass messages on, so
// they are collected instead of printed.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    loggedLines().append(message);
}

TEST(IPTCWriteRun, aFailedPhotoIsCountedLoggedAndSummarisedFromItsFiles)
{
    TempDir dir;
    AppState::PhotoList photos;
    for (const QString &name :
        { QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg") })
        photos.append(photoOf({ jpegIn(dir, name) }));
    // Two files that are not JPEGs at all.
    photos.insert(1, photoOf({ dir.write(QStringLiteral("Roto1.jpg"), "no soy un jpg") }));
    // The order is now A, Roto1, B, C, Roto2. One failure has good photos after it, which shows
    // that the run goes on, and the toast must name the earlier of the two.
    photos.append(photoOf({ dir.write(QStringLiteral("Roto2.jpg"), "tampoco") }));
    for (const std::shared_ptr<Photo> &photo : std::as_const(photos)) {
        // Each photo starts with a summary that its file does not hold, so a title still reading
        // "Viejo" afterwards would mean that it was not refreshed.
        PhotoMeta meta;
        meta.title = QStringLiteral("Viejo");
        meta.artist = QStringLiteral("Cámara");
        photo->applyMeta(meta, 0);
    }

    loggedLines().clear();
    // The handler is in place for the run alone, and the previous one returns before the checks.
    // The log line therefore has to be written by the time the run completes.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    AppState state;
    ASSERT_TRUE(runAndWait(
        state, photos, setting(values({ { QStringLiteral("title"), QStringLiteral("Nuevo") } }))));
    qInstallMessageHandler(previous);

    const QString toast = toastOf(state);
    // The toast gives the number of failures and the first failing file; the reason after the file
    // name is left out of the comparison.
    EXPECT_TRUE(
        toast.startsWith(QStringLiteral("Datos IPTC guardados con 2 problema(s): Roto1.jpg: ")))
        << toast.toStdString();
    EXPECT_TRUE(loggedLines()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("IPTC: 2 archivos no se pudieron guardar")));
    for (const std::shared_ptr<Photo> &photo : std::as_const(photos)) {
        SCOPED_TRACE(photo->name().toStdString());
        const bool broken = photo->url().contains(QStringLiteral("Roto"));
        ASSERT_TRUE(photo->meta());
        // What the file holds: nothing for the broken ones, the new title for the others.
        EXPECT_EQ(
            photo->meta()->title, broken ? std::nullopt : std::optional(QStringLiteral("Nuevo")));
        // The artist survives even for the broken files, because refreshing a summary from the
        // IPTC fields does not touch it.
        EXPECT_EQ(photo->meta()->artist, QStringLiteral("Cámara"));
    }
}

TEST(IPTCWriteRun, refreshesTheSummaryFromTheRecordKeepingArtistAndTheShiftedDate)
{
    TempDir dir;
    const std::shared_ptr<Photo> photo = photoOf({ jpegIn(dir, QStringLiteral("IMG_1.jpg")) });
    PhotoMeta meta;
    meta.date = QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
    meta.title = QStringLiteral("Título");
    meta.caption = QStringLiteral("Pie");
    meta.keywords = { QStringLiteral("viejo") };
    meta.artist = QStringLiteral("Cámara");
    meta.copyright = QStringLiteral("© Cámara");
    // The second argument is a shift in seconds: meta() reports the date one hour later, while
    // rawMeta() keeps the one given here.
    photo->applyMeta(meta, 3600);

    IPTCData record;
    record.setText(IPTCKey::caption, QStringLiteral(" Nuevo pie "));
    record.setText(IPTCKey::copyright, QStringLiteral("© Eva"));
    record.setList(IPTCKey::persons, { QStringLiteral("Ana") });
    photo->refreshIPTCSummary(record);

    ASSERT_TRUE(photo->meta());
    const PhotoMeta &now = *photo->meta();
    EXPECT_EQ(now.title, std::nullopt);
    // The spaces around the caption are kept, so the refresh copies the text without trimming it.
    EXPECT_EQ(now.caption, QStringLiteral(" Nuevo pie "));
    EXPECT_TRUE(now.keywords.isEmpty());
    EXPECT_EQ(now.persons, QStringList { QStringLiteral("Ana") });
    EXPECT_EQ(now.artist, QStringLiteral("Cámara"));
    EXPECT_EQ(now.copyright, QStringLiteral("© Eva"));
    // 10:00 shifted by 3600 seconds is 11:00. Had the refresh started from the shifted date and
    // shifted it again, this would read 12:00 and the raw date below would have moved.
    EXPECT_EQ(now.date, meta.date->addSecs(3600));
    EXPECT_EQ(photo->rawMeta()->date, meta.date);
}

TEST(IPTCWriteRun, aStateGoneMidRunSkipsTheFinishButWritesEveryPhoto)
{
    TempDir dir;
    AppState::PhotoList photos;
    for (int i = 0; i < 4; ++i)
        photos.append(photoOf({ jpegIn(dir, QStringLiteral("IMG_%1.jpg").arg(i)) }));
    // started tells the test that a transform is running, and go holds the transforms back until
    // the state has been destroyed.
    QSemaphore started;
    QSemaphore go;
    const IPTCTransform inner
        = setting(values({ { QStringLiteral("city"), QStringLiteral("Lugo") } }));
    // The transform blocks the thread that runs it. This works because the write runs off the main
    // thread; on the main thread it would wait for a release that could not come.
    const IPTCTransform waiting
        = [&started, &go, inner](const IPTCData &data, const IPTCTarget &target,
              const std::optional<PhotoMeta> &meta) {
              started.release();
              go.acquire();
              return inner(data, target, meta);
          };
    bool completed = false;
    // Held by a pointer so that it can be destroyed in the middle of the run, before the test
    // ends.
    auto state = std::make_unique<AppState>();
    const QFuture<void> future = writeIPTC(
        *state, photos, QStringLiteral("Probando"), waiting, [&completed] { completed = true; });
    // Without this wait the state could be gone before the first photo was begun, and the test
    // would not cover a run under way.
    ASSERT_TRUE(started.tryAcquire(1, 10000));
    state.reset();
    // Each call of the transform takes one permit, so four photos need four; with fewer the run
    // would block for good.
    go.release(photos.size());
    // The future is the sign to wait for here, since the completion is expected not to run.
    ASSERT_TRUE(QTest::qWaitFor([&future] { return future.isFinished(); }, 30000));
    // Two turns of the event loop give a finish that was queued, or queued by another event, the
    // chance to run and be caught by the check below.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
    // The files are loaded from disk again, so the check does not rest on anything the photo
    // objects remember.
    for (const std::shared_ptr<Photo> &photo : std::as_const(photos))
        EXPECT_EQ(
            IPTCData::load(IPTCTarget { photo->files(), photo->url() }).textValue(IPTCKey::city),
            QStringLiteral("Lugo"));
}

TEST(IPTCWriteRun, aMarkedPhotoGetsItsMarksAttributeAgain)
{
    TempDir dir;
    const QString marked = jpegIn(dir, QStringLiteral("Marcada.jpg"));
    const QString plain = jpegIn(dir, QStringLiteral("Sin.jpg"));
    // Linux keeps attributes set by ordinary programs under the "user." prefix, which the calls
    // below need in the name.
    const QByteArray name = "user." + MarksStore::attributeName().toUtf8();
    // Some file systems refuse user attributes. The probe is set on the file that stays unmarked,
    // under a name of its own, so it does not disturb the last check.
    if (::setxattr(plain.toLocal8Bit().constData(), "user.kavlo.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "no user attributes here";
    const std::shared_ptr<Photo> photo = photoOf({ marked });
    photo->setColorClass(ColorClass::c3);
    photo->setRating(4);
    AppState state;
    ASSERT_TRUE(runAndWait(state, { photo, photoOf({ plain }) },
        setting(values({ { QStringLiteral("city"), QStringLiteral("Lugo") } }))));
    // The attribute is written on a serial queue. Waiting for that queue to drain keeps the read
    // below from coming before the write.
    MarksStore::xattrQueue().sync();
    const std::optional<Marks> stored = MarksStore::readXattrWithLegacy(marked);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, photo->marks());
    // With a null buffer and size 0 getxattr returns the attribute's size, or -1 when there is
    // none. A negative result means that the photo without marks was not given the attribute.
    EXPECT_LT(::getxattr(plain.toLocal8Bit().constData(), name.constData(), nullptr, 0), 0);
}

TEST(IPTCWriteRun, copyAndPasteGoThroughTheClipboard)
{
    TempDir dir;
    const QString source = jpegIn(dir, QStringLiteral("Fuente.jpg"));
    IPTCData copied;
    copied.setText(IPTCKey::title, QStringLiteral("Final"));
    copied.setText(IPTCKey::city, QStringLiteral("Lugo"));
    copied.setList(
        IPTCKey::keywords, { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    ASSERT_TRUE(copied
                    .save({ IPTCKey::title, IPTCKey::city, IPTCKey::keywords },
                        IPTCTarget { { source }, source })
                    .isEmpty());
    const QString empty = jpegIn(dir, QStringLiteral("Vacia.jpg"));

    AppState state;
    const AppState::PhotoList photos { photoOf({ source }), photoOf({ empty }) };
    state.setPhotos(photos);
    state.setVisible(photos);
    // Copying takes the current photo; index 1 is the one without IPTC data.
    state.setCurrentIndex(1);
    state.iptc().copyIPTC();
    ASSERT_TRUE(
        QTest::qWaitFor([&state] { return state.iptc().iptcClipboard().has_value(); }, 10000));
    // Copying a photo without data still fills the clipboard, with an empty value. That keeps it
    // apart from a clipboard into which nothing was ever copied.
    EXPECT_TRUE(state.iptc().iptcClipboard()->isEmpty());
    EXPECT_EQ(toastOf(state), QStringLiteral("Esta imagen no tiene datos IPTC"));
    state.setCurrentIndex(0);
    state.iptc().copyIPTC();
    // The clipboard already has a value from the first copy, so has_value() would be true at once;
    // waiting for a value that is not empty shows that the second copy arrived.
    ASSERT_TRUE(
        QTest::qWaitFor([&state] { return !state.iptc().iptcClipboard()->isEmpty(); }, 10000));
    EXPECT_EQ(toastOf(state), QStringLiteral("Datos IPTC copiados (3 campos)"));
    EXPECT_EQ(*state.iptc().iptcClipboard(), copied);

    // Pasting replaces the lists, whatever they held.
    IPTCData own;
    // The target gets a keyword that the paste must remove and a headline that it must leave
    // alone, because the copied data has no headline.
    own.setList(IPTCKey::keywords, { QStringLiteral("mía") });
    own.setText(IPTCKey::headline, QStringLiteral("Sigue"));
    ASSERT_TRUE(own.save({ IPTCKey::keywords, IPTCKey::headline }, IPTCTarget { { empty }, empty })
                    .isEmpty());
    // The keys are the three that the copied data fills: title, city and keywords.
    const QList<IPTCKey> filled = copied.filledKeys();
    const QSet<IPTCKey> keys(filled.cbegin(), filled.cend());
    ASSERT_TRUE(runAndWait(state, { photos.at(1) },
        [copied, keys](const IPTCData &data, const IPTCTarget &, const std::optional<PhotoMeta> &) {
            return pastingIPTC(data, keys, copied);
        }));
    const IPTCData pasted = IPTCData::load(IPTCTarget { { empty }, empty });
    // The result is exactly a, b and c; adding to the list instead of replacing it would have kept
    // "mía" as well.
    EXPECT_EQ(pasted.listValue(IPTCKey::keywords), copied.listValue(IPTCKey::keywords));
    EXPECT_EQ(pasted.textValue(IPTCKey::headline), QStringLiteral("Sigue"));
    EXPECT_EQ(pasted.textValue(IPTCKey::title), QStringLiteral("Final"));
    // The photo's summary in memory has to follow the file too, without the photo being made
    // again.
    EXPECT_EQ(photos.at(1)->meta()->keywords, copied.listValue(IPTCKey::keywords));
}

TEST(IPTCWriteRun, theCopyToastCountsOneFieldInTheSingular)
{
    struct Case
    {
        const char *name;
        QList<IPTCKey> keys;
        QString toast;
    };
    const QList<Case> cases {
        { "one field", { IPTCKey::title }, QStringLiteral("Datos IPTC copiados (1 campo)") },
        { "two fields", { IPTCKey::title, IPTCKey::city },
            QStringLiteral("Datos IPTC copiados (2 campos)") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder and the state are new in each case, so the clipboard starts without a value
        // and waiting for has_value() really waits for this copy.
        TempDir dir;
        const QString source = jpegIn(dir, QStringLiteral("Fuente.jpg"));
        IPTCData stored;
        // The value is the same for each key, as the toast depends on how many fields are filled
        // and not on what they hold.
        for (const IPTCKey key : c.keys)
            stored.setText(key, QStringLiteral("Lugo"));
        ASSERT_TRUE(stored
                        .save(QSet<IPTCKey>(c.keys.cbegin(), c.keys.cend()),
                            IPTCTarget { { source }, source })
                        .isEmpty());

        AppState state;
        const AppState::PhotoList photos { photoOf({ source }) };
        state.setPhotos(photos);
        state.setVisible(photos);
        state.setCurrentIndex(0);
        state.iptc().copyIPTC();
        ASSERT_TRUE(
            QTest::qWaitFor([&state] { return state.iptc().iptcClipboard().has_value(); }, 10000));
        EXPECT_EQ(state.iptc().iptcClipboard()->filledKeys().size(), c.keys.size());
        EXPECT_EQ(toastOf(state), c.toast);
    }
}

TEST(IPTCWriteRun, aTemplateWithNoFieldWritesNoFileAndStillCountsThePhotos)
{
    TempDir dir;
    AppState state;
    const AppState::PhotoList photos { photoOf({ jpegIn(dir, QStringLiteral("A.jpg")) }),
        photoOf({ jpegIn(dir, QStringLiteral("B.jpg")) }) };
    const QByteArray before = dir.read(QStringLiteral("A.jpg"));
    QStringList titles;
    QObject::connect(&state, &AppState::progressChanged, &state, [&state, &titles] {
        if (state.progress())
            titles.append(state.progress()->title);
    });
    IPTCTemplate verano { QUuid::createUuid(), QStringLiteral("Verano"), {}, IPTCListMode::add };
    // Two spaces count as no value, so the template has no field to write although its city was
    // set.
    verano.data.setText(IPTCKey::city, QStringLiteral("  "));
    state.iptc().applyIPTCTemplate(verano, photos);
    // Applying a template takes no completion here, so the toast is the sign that the run has
    // ended.
    ASSERT_TRUE(QTest::qWaitFor([&state] { return state.toast().has_value(); }, 30000));
    // value(0) gives an empty string when no progress was shown, so the check fails rather than
    // reading past the end of the list.
    EXPECT_EQ(titles.value(0), QStringLiteral("Aplicando «Verano»"));
    EXPECT_EQ(toastOf(state), QStringLiteral("Datos IPTC guardados en 2 imágenes"));
    // Equal bytes show that the file was left alone, not written again with the same fields.
    EXPECT_EQ(dir.read(QStringLiteral("A.jpg")), before);
}

// ---- Real files read back by exiftool ------------------------------------------------------

QJsonObject exiftoolJson(const QStringList &arguments)
{
    // With -j exiftool prints an array holding one object per file. Output that is not JSON ends
    // as an empty object, and the comparisons of its fields then fail without a crash.
    const ToolResult result = runTool(QStringLiteral("exiftool"), arguments);
    return QJsonDocument::fromJson(result.out).array().first().toObject();
}

// exiftool's validation warnings of a file, without the summary line.
QStringList validation(const QString &file)
{
    // -a keeps repeated warnings, which exiftool would otherwise fold into one, and -s3 prints the
    // bare values without tag names.
    const ToolResult result = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-a"),
            QStringLiteral("-s3"), file });
    QStringList lines = QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The summary carries a count that may differ between two runs; without it the remaining lines
    // can be compared one by one.
    lines.removeIf([](const QString &line) {
        return line.contains(QLatin1String("Warnings")) || line.startsWith(QLatin1String("OK"))
            || line.contains(QLatin1String("Minor errors"));
    });
    return lines;
}

TEST(IPTCWriteRun, realCameraFilesReadBackWithExiftool)
{
    if (!hasTool(QStringLiteral("exiftool")) || !hasTool(QStringLiteral("identify")))
        GTEST_SKIP() << "exiftool or ImageMagick missing";
    TempDir dir;
    const QString nikon = dir.copy(
        fixturePath(QStringLiteral("exiftool/NikonD70.jpg")), QStringLiteral("DSC_0001.jpg"));
    const QString canon = dir.copy(fixturePath(QStringLiteral("raw-with-preview/preview1600.cr2")),
        QStringLiteral("IMG_0002.CR2"));
    // Existing keywords come first.
    runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-overwrite_original"), QStringLiteral("-XMP-dc:Subject=previa"), nikon });
    ::chmod(nikon.toLocal8Bit().constData(), 0640);
    // 7 is the length of {"c":2} without a closing zero. The result is kept because on a file
    // system without user attributes the check at the end has to be left out.
    const bool xattrs = ::setxattr(nikon.toLocal8Bit().constData(), "user.com.morvek.kavlo.marks",
                            "{\"c\":2}", 7, 0)
        == 0;
    const QByteArray rawBefore = dir.read(QStringLiteral("IMG_0002.CR2"));
    // Taken after exiftool has added the keyword, so that a warning caused by that edit belongs to
    // the starting point and is not blamed on the write.
    const QStringList validBefore = validation(nikon);
    // ImageMagick's %# is a digest of the pixels, so it stays the same when just the metadata
    // changes.
    const QString pixelsBefore = runTool(
        QStringLiteral("identify"), { QStringLiteral("-format"), QStringLiteral("%#"), nikon })
                                     .out;

    IPTCTemplate used { QUuid::createUuid(), QStringLiteral("Partido"), {}, IPTCListMode::add };
    used.data.setText(IPTCKey::city, QStringLiteral("Lugo"));
    used.data.setText(IPTCKey::caption, QStringLiteral("Gol de #7 en {año}"));
    // The email is one field in which {año} is not replaced; the caption, which uses the same
    // placeholder, shows the other behaviour.
    used.data.setText(IPTCKey::email, QStringLiteral("{año}@club.es"));
    used.data.setList(IPTCKey::keywords, { QStringLiteral("fútbol") });
    const QList<IPTCKey> filled = used.data.filledKeys();
    const IPTCCodeTable codes { { QStringLiteral("7"), QStringLiteral("Ana Pérez (CD Lugo)") } };

    AppState state;
    const AppState::PhotoList photos { photoOf({ nikon }), photoOf({ canon }) };
    // The year for {año} comes from the photo's date, so the metadata must be read in before the
    // run.
    for (const std::shared_ptr<Photo> &photo : photos)
        photo->applyMeta(PhotoMeta::read(photo->url()), 0);
    ASSERT_TRUE(runAndWait(state, photos,
        templateTransform(
            used.data, QSet<IPTCKey>(filled.cbegin(), filled.cend()), used.listMode, codes, true)));
    EXPECT_EQ(toastOf(state), QStringLiteral("Datos IPTC guardados en 2 imágenes"));

    // A raw file gets its fields in a sidecar beside it, named by replacing the extension, and its
    // own bytes must stay as they were.
    const QString sidecar = dir.filePath(QStringLiteral("IMG_0002.xmp"));
    ASSERT_TRUE(QFileInfo::exists(sidecar));
    EXPECT_EQ(dir.read(QStringLiteral("IMG_0002.CR2")), rawBefore);
    for (const QString &file : { nikon, sidecar }) {
        SCOPED_TRACE(file.toStdString());
        // Index 0 is the JPEG and index 1 the raw file. The year is taken in local time, which
        // matters for a date close to New Year.
        const QString year = QString::number(
            photos.at(file == nikon ? 0 : 1)->meta()->date->toLocalTime().date().year());
        const QJsonObject read
            = exiftoolJson({ QStringLiteral("-j"), QStringLiteral("-XMP:all"), file });
        EXPECT_EQ(read.value(QLatin1String("City")).toString(), QStringLiteral("Lugo"));
        // "#7" becomes the whole text of the code, club included, and {año} becomes the year.
        EXPECT_EQ(read.value(QLatin1String("Description")).toString(),
            QStringLiteral("Gol de Ana Pérez (CD Lugo) en ") + year);
        // The person gets the name alone: expanding the code also fills this field, without the
        // part in parentheses.
        EXPECT_EQ(read.value(QLatin1String("PersonInImage")).toVariant().toStringList(),
            QStringList { QStringLiteral("Ana Pérez") });
        EXPECT_EQ(read.value(QLatin1String("CreatorWorkEmail")).toString(),
            QStringLiteral("{año}@club.es"));
    }
    const QJsonObject keywords
        = exiftoolJson({ QStringLiteral("-j"), QStringLiteral("-XMP-dc:Subject"), nikon });
    EXPECT_EQ(keywords.value(QLatin1String("Subject")).toVariant().toStringList(),
        (QStringList { QStringLiteral("previa"), QStringLiteral("fútbol") }));

    // No warning that the camera's own file did not have already.
    const QStringList after = validation(nikon);
    // A warning may disappear, but one that was not there before the write fails the test.
    for (const QString &line : after)
        EXPECT_TRUE(validBefore.contains(line)) << line.toStdString();
    EXPECT_EQ(runTool(QStringLiteral("identify"),
                  { QStringLiteral("-format"), QStringLiteral("%#"), nikon })
                  .out,
        pixelsBefore);
    // A JPEG is written to a temporary file that then takes its place, so the permissions and
    // attributes stay just if they are carried over. The mask drops the file type bits and leaves
    // 0640.
    struct stat status = {};
    ASSERT_EQ(::stat(nikon.toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (xattrs) {
        // Zeroed and longer than the 7 bytes read, so the value ends in a zero and can be turned
        // into a QByteArray as a string.
        char value[16] = {};
        EXPECT_EQ(::getxattr(nikon.toLocal8Bit().constData(), "user.com.morvek.kavlo.marks", value,
                      sizeof value),
            7);
        EXPECT_EQ(QByteArray(value), QByteArray("{\"c\":2}"));
    }
}

} // namespace

// A run in which every file failed saved nothing, and its toast does not say "guardados"; one in
// which some file was written still does.
TEST(IPTCWriteRun, aRunWhereEveryFileFailedSaysThatNothingWasSaved)
{
    struct Case
    {
        int broken;
        int whole;
        QString toast;
    };
    // The cases cover three wordings: one file that failed, where no count is given; several that
    // all failed, with their number; and a mix, which still says that data was saved and counts
    // the problems.
    const QList<Case> cases {
        { 1, 0, QStringLiteral("No se pudieron guardar los datos IPTC: Roto1.jpg: ") },
        { 3, 0,
            QStringLiteral("No se pudieron guardar los datos IPTC en ninguno de los 3 archivos: "
                           "Roto1.jpg: ") },
        { 2, 1, QStringLiteral("Datos IPTC guardados con 2 problema(s): Roto1.jpg: ") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        TempDir dir;
        AppState::PhotoList photos;
        // The broken files are numbered from 1 and come before the whole ones, so Roto1.jpg is the
        // failure that each toast must name.
        for (int i = 1; i <= c.broken; ++i) {
            photos.append(photoOf({ dir.write(
                QStringLiteral("Roto%1.jpg").arg(QString::number(i)), "no soy un jpg") }));
        }
        for (int i = 1; i <= c.whole; ++i)
            photos.append(photoOf({ jpegIn(dir, QStringLiteral("Bien%1.jpg").arg(i)) }));
        AppState state;
        ASSERT_TRUE(runAndWait(state, photos,
            setting(values({ { QStringLiteral("title"), QStringLiteral("Nuevo") } }))));
        const QString toast = toastOf(state);
        EXPECT_TRUE(toast.startsWith(c.toast)) << toast.toStdString();
        // The mixed case alone has a whole file, so it alone may begin with the words for a
        // successful save.
        EXPECT_EQ(toast.startsWith(QStringLiteral("Datos IPTC guardados")), c.whole > 0);
    }
}
