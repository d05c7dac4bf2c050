/*
 * Places photos at positions through AppState and undoes it again on files in a temporary folder,
 * then compares what exiftool and exiv2 read back with the metadata held in memory. A typical test
 * writes its files, opens the folder, looks photos up by name, gives apply() a plan of photo and
 * point pairs and passes the returned step to undo(). The fixture makes the callback-based calls
 * blocking by running the event loop until the callback has answered. Files have to exist before
 * the folder is opened, since the photos come from that load. The geocoder address is the one
 * setting that goes through the shared preferences, so it has to be cleared after a test.
 */
#include "geo/GeoState.h"
#include "geo/GeoUndo.h"

#include "GeoTestSupport.h"
#include "model/OpProgress.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary directory, its own preferences file and its own AppState. The
// photo folder is a subdirectory, so the preferences file, the server log and the scratch files
// beside it are not loaded as part of the folder.
class GeoApply : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        m_folder = m_dir.mkdir(QStringLiteral("fotos"));
    }
    void TearDown() override
    {
        // The state goes first, then the mark writes are flushed and the shared pipeline is shut
        // down. The temporary directory is a member and is removed only after TearDown, so its
        // files are still there during these steps.
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
        // Only the tests that called startGeocoder() have a process here. Waiting after the kill
        // lets it end before the QProcess is destroyed.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
        }
        // An invalid QVariant clears the setting. The shared preferences live longer than the
        // fixture, so the next test would otherwise inherit the address of a server that has been
        // killed.
        Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), QVariant());
    }

    QString file(const QString &name) const { return m_folder + u'/' + name; }

    // Loads in two stages, because the metadata can only be requested for photos the folder load
    // has produced. An ASSERT that fails here leaves just this helper and not the test, so callers
    // still check the photos they look up.
    void openWithMetadata()
    {
        // wait() counts signals that arrive while it is running, so the load has to report from
        // the event loop and not from inside goToFolder().
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(m_folder, false, false);
        ASSERT_TRUE(loaded.wait(60000));
        bool read = false;
        m_state->loadMetadata(m_state->photos(), false, [&read] { read = true; });
        ASSERT_TRUE(QTest::qWaitFor([&read] { return read; }, 60000));
    }

    // Finds a photo by exact name, case included. A RAW and JPEG pair is looked up by the name of
    // its RAW, as in photo("c.CR2"). An unknown name gives nullptr, which the tests check before
    // they use the photo's metadata.
    std::shared_ptr<Photo> photo(const QString &name) const
    {
        for (const auto &photo : m_state->photos()) {
            if (photo->name() == name)
                return photo;
        }
        return nullptr;
    }

    // Runs a placement to its end: the step and the message.
    std::pair<std::optional<GeoUndo>, QString> apply(
        const QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> &plan, bool fillPlace)
    {
        // Two optionals with different meanings: the outer one is filled once the callback has
        // run, the inner one is empty when the placement left nothing to undo. Without the outer
        // one, a refused placement would look like a callback still pending.
        std::optional<std::pair<std::optional<GeoUndo>, QString>> result;
        m_state->geo().applyGeo(
            plan, fillPlace, [&result](const std::optional<GeoUndo> &step, const QString &message) {
                result = { step, message };
            });
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 60000));
        // After a timeout the result is an empty step and an empty message, so the caller's
        // comparison of the message fails too instead of reading an empty optional.
        return result.value_or(std::pair<std::optional<GeoUndo>, QString> {});
    }

    // Waits like apply(), but the answer is a flag for whether the undo was done, with the message
    // to show. A timeout gives false and an empty text.
    std::pair<bool, QString> undo(const GeoUndo &step)
    {
        std::optional<std::pair<bool, QString>> result;
        m_state->geo().undoGeo(step, [&result](bool undone, const QString &message) {
            result = { undone, message };
        });
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 60000));
        return result.value_or(std::pair<bool, QString> {});
    }

    // The address goes to Preferences::shared() and not to m_prefs. Call it before a placement
    // that fills in place names; the placement looks at the address set at that time.
    void startGeocoder()
    {
        const QString url = startNominatimFixture(m_server, m_dir.filePath("log"));
        ASSERT_FALSE(url.isEmpty());
        Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), url);
    }

    // With -s3 exiftool prints bare values, one to a line and in the order requested, and
    // simplified() joins the lines with single spaces. A tag that is absent prints nothing, so it
    // is simply missing from the joined text, and an empty string means that none of the tags
    // exist.
    QString exiftool(const QStringList &arguments)
    {
        return QString::fromUtf8(runTool("exiftool", arguments).out).simplified();
    }

    // Members are destroyed in reverse order, so the directory goes last, after the objects that
    // use paths inside it. The preferences likewise come before the state that is built on them.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_folder;
    QProcess m_server;
};

TEST_F(GeoApply, NothingToPlaceAndABusyState)
{
    // A position that came from the camera, which a placement must leave alone.
    PhotoMeta camera;
    camera.lat = 1;
    camera.lon = 1;
    camera.cameraGPS = true;
    const auto video = geoPhoto("v.mov");
    const auto offline = geoPhoto("o.jpg");
    offline->setOffline(true);
    const GeoPoint here { 1, 2, std::nullopt };
    struct Case
    {
        QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> plan;
        QString message;
    };
    // A video or an offline photo is dropped from the plan as if it were not there, so a plan of
    // just those two gets the same answer as an empty one. Photos with camera GPS get their own
    // message, in the singular for one and in the plural for three.
    const QList<Case> cases = {
        { {}, "No hay imágenes que situar" },
        { { { video, here }, { offline, here } }, "No hay imágenes que situar" },
        { { { geoPhoto("a.jpg", camera), here } }, "No se ha movido: tiene el GPS de la cámara" },
        { { { geoPhoto("a.jpg", camera), here }, { geoPhoto("b.jpg", camera), here },
              { geoPhoto("c.jpg", camera), here } },
            "No se ha movido ninguna: tienen el GPS de la cámara" },
    };
    for (const Case &c : cases) {
        const auto [step, message] = apply(c.plan, false);
        EXPECT_FALSE(step);
        EXPECT_EQ(message, c.message);
    }

    // Setting a progress is what makes the state busy. The photo used here has no metadata and
    // could be placed otherwise, and even an empty undo step gets the busy message.
    m_state->setProgress(OpProgress { QStringLiteral("Otra cosa"), 0, 1 });
    const auto [step, message] = apply({ { geoPhoto("a.jpg"), here } }, false);
    EXPECT_FALSE(step);
    EXPECT_EQ(message, "Espera a que termine lo que se está haciendo");
    EXPECT_EQ(undo(GeoUndo {}),
        (std::pair<bool, QString> { false, "Espera a que termine lo que se está haciendo" }));
}

// A place name that the service answered without says what it answered; only a service that
// cannot be reached is a missing connection. (Runs before the cases that leave the service
// unreachable for a minute.)
TEST_F(GeoApply, APlaceLeftWithoutNameSaysWhy)
{
    ASSERT_TRUE(FixtureMaker::writeJpeg(file("a.jpg"), {}));
    openWithMetadata();
    const auto a = photo("a.jpg");
    ASSERT_TRUE(a);
    startGeocoder();
    struct Case
    {
        double lat;
        QString message;
    };
    // The fixture server chooses its answer by latitude: 3.5 is a place it does not know and 4.5 a
    // server error. The position is saved in both cases and the message says "1 imagen situada"
    // with the reason in brackets. The same photo is used twice, which works because a position
    // written by a placement does not count as the camera's.
    const QList<Case> cases = {
        { 3.5,
            "1 imagen situada (sin nombre del lugar: OpenStreetMap no conoce ningún lugar ahí)" },
        { 4.5,
            "1 imagen situada (sin nombre del lugar: el servidor tiene un problema (inténtalo más "
            "tarde))" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lat);
        EXPECT_EQ(apply({ { a, { c.lat, 10.25, {} } } }, true).second, c.message);
    }
}

TEST_F(GeoApply, PlacesNamesAndUndoesOnRealFiles)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is missing";
    ASSERT_TRUE(FixtureMaker::writeJpeg(file("a.jpg"), {}));
    // This file has its position in EXIF alone, with no XMP beside it, and that makes it count as
    // the camera's: 43 north, 7 west.
    FixtureMaker::JpegOptions gps;
    gps.tags = { { "Exif.GPSInfo.GPSLatitude", "43/1 0/1 0/1" },
        { "Exif.GPSInfo.GPSLatitudeRef", "N" }, { "Exif.GPSInfo.GPSLongitude", "7/1 0/1 0/1" },
        { "Exif.GPSInfo.GPSLongitudeRef", "W" } };
    ASSERT_TRUE(FixtureMaker::writeJpeg(file("b.jpg"), gps));
    // c.CR2 and c.JPG share a base name and load as one photo. Placing it writes the RAW's sidecar
    // c.xmp and the JPEG itself.
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/CanonRaw.cr2", file("c.CR2")));
    FixtureMaker::JpegOptions city;
    // The city is there to be overwritten and brought back by the undo, the rating to show that
    // unrelated XMP survives both.
    city.tags = { { "Xmp.photoshop.City", "Lugo" }, { "Xmp.xmp.Rating", "2" } };
    ASSERT_TRUE(FixtureMaker::writeJpeg(file("c.JPG"), city));
    openWithMetadata();
    const auto a = photo("a.jpg");
    const auto b = photo("b.jpg");
    const auto c = photo("c.CR2");
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(b->meta()->cameraGPS.value_or(false));
    startGeocoder();

    const auto [step, message] = apply(
        { { a, { 1.5, -3.69, 650 } }, { b, { 9, 9, {} } }, { c, { 2.5, -8.1, {} } } }, true);
    EXPECT_EQ(message, "2 imágenes situadas · 1 no se ha movido: tiene el GPS de la cámara");
    // The step keeps what the photos had before. Photo b was not moved and has no item, so
    // items[1] belongs to c and holds the old city from its JPEG, while items[0] has no position
    // because a had none.
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->filledPlace);
    ASSERT_EQ(step->items.size(), 2);
    EXPECT_FALSE(step->items[0].geo);
    EXPECT_EQ(step->items[1].iptc.textValue(IPTCKey::city), "Lugo");
    // The progress must be gone by the time the callback has run, or the undo below would be
    // refused as busy.
    EXPECT_FALSE(m_state->progress());

    // Latitude 1.5 is answered with the Prado in Madrid, and -n keeps the coordinates as signed
    // decimals.
    EXPECT_EQ(exiftool({ "-n", "-s3", "-XMP-exif:GPSLatitude", "-XMP-exif:GPSLongitude",
                  "-XMP-photoshop:City", "-XMP-iptcCore:Location", "-XMP-iptcCore:CountryCode",
                  file("a.jpg") }),
        "1.5 -3.69 Madrid Museo del Prado ES");
    EXPECT_EQ(exiftool({ "-s3", "-XMP-photoshop:City", "-XMP-photoshop:State", file("c.xmp") }),
        "Arzúa A Coruña");
    EXPECT_EQ(
        exiftool({ "-s3", "-XMP-photoshop:City", "-XMP-xmp:Rating", file("c.JPG") }), "Arzúa 2");
    // Two tags are asked for and one value comes back: the EXIF latitude is still 43 and no XMP
    // latitude was added, although the plan asked for 9.
    EXPECT_EQ(exiftool({ "-n", "-s3", "-XMP-exif:GPSLatitude", "-GPS:GPSLatitude", file("b.jpg") }),
        "43");
    // In memory: what was written, movable.
    EXPECT_EQ(a->meta()->lat, 1.5);
    EXPECT_EQ(a->meta()->city, "Madrid");
    EXPECT_FALSE(a->meta()->cameraGPS.value_or(false));
    EXPECT_EQ(c->meta()->lat, 2.5);

    EXPECT_EQ(
        undo(*step), (std::pair<bool, QString> { true, "Deshecho: 2 imágenes como estaban" }));
    // Empty output means that both the position and the city were removed, as a.jpg had neither.
    // The JPEG of c gets Lugo back and keeps its rating of 2.
    EXPECT_EQ(
        exiftool({ "-s3", "-XMP-exif:GPSLatitude", "-XMP-photoshop:City", file("a.jpg") }), "");
    EXPECT_EQ(
        exiftool({ "-s3", "-XMP-photoshop:City", "-XMP-xmp:Rating", file("c.JPG") }), "Lugo 2");
    EXPECT_FALSE(a->meta()->lat);
    EXPECT_FALSE(c->meta()->lat);

    // No answer from the geocoder: placed without names.
    // No place names here.
    Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), unreachableAddress());
    EXPECT_EQ(apply({ { a, { 30, 30, {} } } }, true).second,
        "1 imagen situada (sin nombre del lugar: no hay conexión con OpenStreetMap)");
}

TEST_F(GeoApply, AFileThatRefusesTheWrite)
{
    for (const QString name : { "a.jpg", "b.jpg", "d.jpg", "e.jpg" })
        ASSERT_TRUE(FixtureMaker::writeJpeg(file(name), {}));
    // A JPEG with extended XMP is refused, so c.jpg fails among four files that can be written.
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/ExtendedXMP.jpg", file("c.jpg")));
    openWithMetadata();
    QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> plan;
    for (const auto &photo : m_state->photos())
        plan.append({ photo, { 40, -3, {} } });
    ASSERT_EQ(plan.size(), 5);
    const auto [step, message] = apply(plan, false);
    EXPECT_EQ(message,
        "No se pudo guardar en 1: c.jpg: usa XMP extendido (no se modifica por seguridad)");
    ASSERT_TRUE(step);
    // The step has five items, the refused file included. The failure does not stop the others
    // either: e.jpg gets its position and c.jpg stays without one, in memory too.
    EXPECT_EQ(step->items.size(), 5);
    EXPECT_EQ(photo("e.jpg")->meta()->lat, 40);
    EXPECT_FALSE(photo("c.jpg")->meta()->lat);
}

// A JPEG as ImageMagick lays one out: JFIF, EXIF, an ICC profile and then the XMP packet.
bool writeImageMagickJPEG(const QString &path, const QString &scratch)
{
    const QString base = scratch + QStringLiteral("/magick-base.jpg");
    const QString packetFile = scratch + QStringLiteral("/magick-packet.xmp");
    QFile packetOut(packetFile);
    if (!packetOut.open(QIODevice::WriteOnly))
        return false;
    // The rating of 3 is read back after the placement to show that the packet was extended and
    // not replaced.
    packetOut.write("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                    "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/>"
                    "</rdf:RDF></x:xmpmeta>");
    // Closing writes out the buffered packet before convert reads the file.
    packetOut.close();
    // The three commands build the layout in order and stop at the first that fails: convert makes
    // the base image, exiftool adds an EXIF block with a Make, and the second convert embeds the
    // ICC profile and after it the packet.
    return runTool("convert", { "-size", "64x48", "gradient:red-blue", base }).exitCode == 0
        && runTool("exiftool", { "-q", "-overwrite_original", "-Make=Kavlo Test", base }).exitCode
        == 0
        && runTool("convert",
               { base, "-profile", KAVLO_FIXTURES_DIR "/exiftool/ICC_Profile.icc", "-profile",
                   packetFile, path })
               .exitCode
        == 0;
}

// The warnings `exiftool -validate` gives beyond the minor ones.
QStringList validationWarnings(const QString &path)
{
    const ToolResult result
        = runTool("exiftool", { "-validate", "-warning", "-error", "-a", "-s3", path });
    QStringList lines = QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
    // The first line is the value of the Validate tag itself, a summary and not a warning.
    if (!lines.isEmpty())
        lines.removeFirst();
    lines.removeIf([](const QString &line) { return line.startsWith("[minor]"); });
    return lines;
}

// Nothing that exiftool finds wrong in the file now that it did not find before.
void expectNoNewWarnings(const QString &path, const QStringList &before)
{
    // Compares by text with the list taken before the placement, so old warnings may stay or go.
    // Being an EXPECT, it reports each new warning and not just the first.
    for (const QString &warning : validationWarnings(path))
        EXPECT_TRUE(before.contains(warning)) << warning.toStdString();
}

// Besides exiftool these tests need exiv2 as a second, independent reader, and ImageMagick's
// convert to make the JPEGs.
bool haveGeoPeers()
{
    return hasTool("exiftool") && hasTool("exiv2") && hasTool("convert");
}

TEST_F(GeoApply, ARawAndJPEGPairLaidOutByImageMagickGetsThePositionInBoth)
{
    if (!haveGeoPeers())
        GTEST_SKIP() << "exiftool, exiv2 or ImageMagick is missing";
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/CanonRaw.cr2", file("p.CR2")));
    ASSERT_TRUE(writeImageMagickJPEG(file("p.JPG"), m_dir.path()));
    // Confirms that the file has the layout this test is about, the ICC profile ahead of the XMP
    // packet, before anything is written to it.
    const QString order = QString::fromUtf8(runTool("exiv2", { "-pS", file("p.JPG") }).out);
    ASSERT_LT(order.indexOf("ICC_PROFILE"), order.indexOf("http://ns.adobe.com/xap/1.0/"));
    // Has to be taken before the placement, as the baseline for expectNoNewWarnings().
    const QStringList warnings = validationWarnings(file("p.JPG"));
    openWithMetadata();
    const auto p = photo("p.CR2");
    ASSERT_TRUE(p);

    const auto [step, message] = apply({ { p, { 42.25, -8.5, {} } } }, false);
    EXPECT_EQ(message, "1 imagen situada");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->failed, 0);
    // The RAW's position is in its sidecar. The JPEG carries the same position inside, next to the
    // Make and the rating of 3 it had already.
    EXPECT_EQ(exiftool({ "-n", "-s3", "-XMP:GPSLatitude", "-XMP:GPSLongitude", file("p.xmp") }),
        "42.25 -8.5");
    EXPECT_EQ(exiftool({ "-n", "-s3", "-Composite:GPSLatitude", "-Composite:GPSLongitude",
                  "-XMP:Rating", "-EXIF:Make", file("p.JPG") }),
        "42.25 -8.5 3 Kavlo Test");
    expectNoNewWarnings(file("p.JPG"), warnings);
    // XMP stores a coordinate as degrees and decimal minutes: 42.25 is 42 degrees and 0.25 * 60 =
    // 15 minutes, followed by N.
    EXPECT_TRUE(runTool("exiv2", { "-pa", "-K", "Xmp.exif.GPSLatitude", file("p.JPG") })
                    .out.contains("42,15.000000N"));
}

TEST_F(GeoApply, APairIsWrittenBothOrNeither)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is missing";
    // q pairs a RAW that could be written with a JPEG that refuses, and r is an ordinary photo in
    // the same plan.
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/CanonRaw.cr2", file("q.CR2")));
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/ExtendedXMP.jpg", file("q.JPG")));
    ASSERT_TRUE(FixtureMaker::writeJpeg(file("r.jpg"), {}));
    openWithMetadata();
    const auto q = photo("q.CR2");
    const auto r = photo("r.jpg");
    ASSERT_TRUE(q && r);
    // Keeps the bytes of the JPEG, so that the check after the placement covers the whole file and
    // not just its tags.
    const QByteArray jpegBefore = [&] {
        QFile in(file("q.JPG"));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();

    const auto [step, message] = apply({ { q, { 41, 2, {} } }, { r, { 41, 2, {} } } }, false);
    // The JPEG refuses the write: the RAW's sidecar is not written either, and the message
    // says so and how many were placed.
    EXPECT_EQ(message,
        "No se pudo guardar en 1: q.JPG: usa XMP extendido (no se modifica por seguridad)");
    // There is a step because r was placed. The pair counts as one failure, though it is two
    // files.
    ASSERT_TRUE(step);
    EXPECT_EQ(step->failed, 1);
    EXPECT_FALSE(QFile::exists(file("q.xmp")));
    QFile after(file("q.JPG"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), jpegBefore);
    EXPECT_FALSE(q->meta()->lat);
    EXPECT_EQ(r->meta()->lat, 41);
}

TEST_F(GeoApply, UndoRemovesTheSidecarsThePlacingCreated)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is missing";
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/CanonRaw.cr2", file("s.CR2")));
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/CanonRaw.cr2", file("t.CR2")));
    {
        // The block closes the file, and so writes it out, before the folder is opened. This
        // sidecar exists before the placement; s.CR2 has none.
        QFile sidecar(file("t.xmp"));
        ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
        sidecar.write("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                      "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\"/>"
                      "</rdf:RDF></x:xmpmeta>\n");
    }
    openWithMetadata();
    const auto s = photo("s.CR2");
    const auto t = photo("t.CR2");
    ASSERT_TRUE(s && t);

    const auto [step, message] = apply({ { s, { 40, -4, {} } }, { t, { 40, -4, {} } } }, false);
    EXPECT_EQ(message, "2 imágenes situadas");
    ASSERT_TRUE(step);
    // The sidecar has to exist at this point, or its absence after the undo would prove nothing.
    ASSERT_TRUE(QFile::exists(file("s.xmp")));
    // The position was added to the sidecar that was there, next to its rating of 4.
    EXPECT_EQ(exiftool({ "-n", "-s3", "-XMP:GPSLatitude", "-XMP:Rating", file("t.xmp") }), "40 4");

    EXPECT_EQ(
        undo(*step), (std::pair<bool, QString> { true, "Deshecho: 2 imágenes como estaban" }));
    // The sidecar the placing made is gone; the one that was there stays, as it was.
    EXPECT_FALSE(QFile::exists(file("s.xmp")));
    ASSERT_TRUE(QFile::exists(file("t.xmp")));
    EXPECT_EQ(exiftool({ "-n", "-s3", "-XMP:GPSLatitude", "-XMP:Rating", file("t.xmp") }), "4");
    EXPECT_FALSE(s->meta()->lat);
    EXPECT_FALSE(t->meta()->lat);
}

// A JPEG whose EXIF and XMP put it at one place, moved: both say the new place, the EXIF with the
// capture time in UTC, and an undo puts the EXIF back as it was.
TEST_F(GeoApply, TheEXIFGPSOfAJPEGFollowsItsXMP)
{
    if (!haveGeoPeers())
        GTEST_SKIP() << "exiftool, exiv2 or ImageMagick is missing";
    struct Case
    {
        const char *name;
        QStringList tags;
        QString stamps; // EXIF GPSDateStamp and GPSTimeStamp after the placing
    };
    // EXIF and XMP agree on the old place, so the position does not count as the camera's and the
    // photo can be moved. The old date and time stamps differ from the capture times below, which
    // shows whether they were rewritten.
    const QStringList oldPlace = { "-GPSLatitude=10.5", "-GPSLatitudeRef=N", "-GPSLongitude=20.25",
        "-GPSLongitudeRef=E", "-GPSDateStamp=2000:01:02", "-GPSTimeStamp=01:02:03",
        "-XMP:GPSLatitude=10.5", "-XMP:GPSLongitude=20.25" };
    // With an offset of -05:00, 12:30 becomes 17:30 UTC. Without one the time is taken in the
    // computer's zone, so the expected text is computed. Being close to midnight on the last day
    // of the year, it can change the date too: at UTC-5 the stamp would be 2025:01:01 04:30:00.
    const QList<Case> cases = {
        { "offset recorded",
            oldPlace
                + QStringList { "-DateTimeOriginal=2024:05:01 12:30:00",
                    "-OffsetTimeOriginal=-05:00" },
            "2024:05:01 17:30:00" },
        { "local time", oldPlace + QStringList { "-DateTimeOriginal=2024:12:31 23:30:00" },
            QDateTime(QDate(2024, 12, 31), QTime(23, 30)).toUTC().toString("yyyy:MM:dd HH:mm:ss") },
    };
    // The files are made in one loop and placed in another because the folder is opened once, in
    // between. The counter starts again at 0 so that both loops give the same names, g1.jpg and
    // g2.jpg.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("g%1.jpg").arg(++n);
        ASSERT_EQ(
            runTool("convert", { "-size", "64x48", "gradient:red-blue", file(name) }).exitCode, 0);
        ASSERT_EQ(
            runTool("exiftool",
                QStringList { "-q", "-overwrite_original" } + c.tags + QStringList { file(name) })
                .exitCode,
            0);
    }
    openWithMetadata();
    n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("g%1.jpg").arg(++n);
        const auto g = photo(name);
        ASSERT_TRUE(g);
        ASSERT_FALSE(g->meta()->cameraGPS.value_or(false));
        const QStringList warnings = validationWarnings(file(name));
        const auto [step, message] = apply({ { g, { 43.5, -8.25, 120 } } }, false);
        EXPECT_EQ(message, "1 imagen situada");
        ASSERT_TRUE(step);
        // EXIF keeps a coordinate without sign and puts the hemisphere in a reference tag, so
        // longitude -8.25 reads as W and 8.25, while XMP and the composite tags give it signed.
        EXPECT_EQ(
            exiftool({ "-n", "-s3", "-Composite:GPSLatitude", "-Composite:GPSLongitude",
                "-XMP:GPSLatitude", "-XMP:GPSLongitude", "-EXIF:GPSLatitude",
                "-EXIF:GPSLongitudeRef", "-EXIF:GPSLongitude", "-EXIF:GPSAltitude", file(name) }),
            "43.5 -8.25 43.5 -8.25 43.5 W 8.25 120");
        EXPECT_EQ(
            exiftool({ "-s3", "-EXIF:GPSDateStamp", "-EXIF:GPSTimeStamp", file(name) }), c.stamps);
        expectNoNewWarnings(file(name), warnings);
        // exiv2 shows degrees and minutes: 43.5 is 43deg 30 and 8.25 is 8deg 15.
        const QString exiv2 = QString::fromUtf8(runTool("exiv2",
            { "-pa", "-K", "Exif.GPSInfo.GPSLatitude", "-K", "Exif.GPSInfo.GPSLongitude",
                file(name) })
                                                    .out);
        EXPECT_TRUE(exiv2.contains("43deg 30") && exiv2.contains("8deg 15")) << exiv2.toStdString();
        // Read back, the position is the photo's own, not the camera's: it stays movable.
        EXPECT_EQ(g->meta()->lat, 43.5);
        EXPECT_FALSE(g->meta()->cameraGPS.value_or(false));

        EXPECT_EQ(
            undo(*step), (std::pair<bool, QString> { true, "Deshecho: 1 imagen como estaban" }));
        EXPECT_EQ(exiftool({ "-n", "-s3", "-XMP:GPSLatitude", "-EXIF:GPSLatitude",
                      "-EXIF:GPSLongitude", file(name) }),
            "10.5 10.5 20.25");
        // The stamps are restored along with the coordinates, not left at the capture time or
        // removed.
        EXPECT_EQ(exiftool({ "-s3", "-EXIF:GPSDateStamp", "-EXIF:GPSTimeStamp", file(name) }),
            "2000:01:02 01:02:03");
    }
}

// A JPEG without a position, placed and undone: its EXIF gains the GPS and loses it again.
TEST_F(GeoApply, UndoTakesTheEXIFGPSAwayFromAJPEGThatHadNone)
{
    if (!haveGeoPeers())
        GTEST_SKIP() << "exiftool, exiv2 or ImageMagick is missing";
    ASSERT_EQ(
        runTool("convert", { "-size", "64x48", "gradient:red-blue", file("h.jpg") }).exitCode, 0);
    // Make and Model give the file an EXIF block of its own, so the undo has to take out the GPS
    // part and leave the rest.
    ASSERT_EQ(runTool("exiftool",
                  { "-q", "-overwrite_original", "-Make=Kavlo Test", "-Model=Uno", file("h.jpg") })
                  .exitCode,
        0);
    const QStringList warnings = validationWarnings(file("h.jpg"));
    openWithMetadata();
    const auto h = photo("h.jpg");
    ASSERT_TRUE(h);
    const auto [step, message] = apply({ { h, { -33.5, 151.25, {} } } }, false);
    EXPECT_EQ(message, "1 imagen situada");
    ASSERT_TRUE(step);
    // A southern and eastern position: -33.5 is stored as 33.5 with reference S, and the composite
    // latitude has the sign back.
    EXPECT_EQ(exiftool({ "-n", "-s3", "-EXIF:GPSLatitude", "-EXIF:GPSLatitudeRef",
                  "-Composite:GPSLatitude", "-Composite:GPSLongitude", "-EXIF:Make", "-EXIF:Model",
                  file("h.jpg") }),
        "33.5 S -33.5 151.25 Kavlo Test Uno");
    expectNoNewWarnings(file("h.jpg"), warnings);
    EXPECT_EQ(undo(*step).first, true);
    // Neither EXIF nor XMP has a latitude left, while the camera tags checked next are untouched.
    EXPECT_EQ(exiftool({ "-s3", "-EXIF:GPSLatitude", "-XMP:GPSLatitude", file("h.jpg") }), "");
    EXPECT_EQ(exiftool({ "-s3", "-EXIF:Make", "-EXIF:Model", file("h.jpg") }), "Kavlo Test Uno");
}

} // namespace
