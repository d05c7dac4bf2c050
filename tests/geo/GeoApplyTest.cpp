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
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
        }
        Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), QVariant());
    }

    QString file(const QString &name) const { return m_folder + u'/' + name; }

    void openWithMetadata()
    {
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(m_folder, false, false);
        ASSERT_TRUE(loaded.wait(60000));
        bool read = false;
        m_state->loadMetadata(m_state->photos(), false, [&read] { read = true; });
        ASSERT_TRUE(QTest::qWaitFor([&read] { return read; }, 60000));
    }

    std::shared_ptr<Photo> photo(const QString &name) const
    {
        for (const auto &photo : m_state->photos()) {
            if (photo->name() == name)
                return photo;
        }
        return nullptr;
    }

    // Runs a placement to its end: the step and the message.
    std::pair<std::optional<GeoUndo>, QString>
    apply(const QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> &plan, bool fillPlace)
    {
        std::optional<std::pair<std::optional<GeoUndo>, QString>> result;
        m_state->geo().applyGeo(plan, fillPlace, [&result](const std::optional<GeoUndo> &step, const QString &message) {
            result = {step, message};
        });
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 60000));
        return result.value_or(std::pair<std::optional<GeoUndo>, QString>{});
    }

    std::pair<bool, QString> undo(const GeoUndo &step)
    {
        std::optional<std::pair<bool, QString>> result;
        m_state->geo().undoGeo(step, [&result](bool undone, const QString &message) { result = {undone, message}; });
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 60000));
        return result.value_or(std::pair<bool, QString>{});
    }

    void startGeocoder()
    {
        const QString url = startNominatimFixture(m_server, m_dir.filePath("log"));
        ASSERT_FALSE(url.isEmpty());
        Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), url);
    }

    QString exiftool(const QStringList &arguments)
    {
        return QString::fromUtf8(runTool("exiftool", arguments).out).simplified();
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_folder;
    QProcess m_server;
};

TEST_F(GeoApply, NothingToPlaceAndABusyState)
{
    PhotoMeta camera;
    camera.lat = 1;
    camera.lon = 1;
    camera.cameraGPS = true;
    const auto video = geoPhoto("v.mov");
    const auto offline = geoPhoto("o.jpg");
    offline->setOffline(true);
    const GeoPoint here{1, 2, std::nullopt};
    struct Case {
        QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> plan;
        QString message;
    };
    const QList<Case> cases = {
        {{}, "No hay imágenes que situar"},
        {{{video, here}, {offline, here}}, "No hay imágenes que situar"},
        {{{geoPhoto("a.jpg", camera), here}}, "No se ha movido: tiene el GPS de la cámara"},
        {{{geoPhoto("a.jpg", camera), here}, {geoPhoto("b.jpg", camera), here}, {geoPhoto("c.jpg", camera), here}},
         "No se ha movido ninguna: tienen el GPS de la cámara"},
    };
    for (const Case &c : cases) {
        const auto [step, message] = apply(c.plan, false);
        EXPECT_FALSE(step);
        EXPECT_EQ(message, c.message);
    }

    m_state->setProgress(OpProgress{QStringLiteral("Otra cosa"), 0, 1});
    const auto [step, message] = apply({{geoPhoto("a.jpg"), here}}, false);
    EXPECT_FALSE(step);
    EXPECT_EQ(message, "Espera a que termine lo que se está haciendo");
    EXPECT_EQ(undo(GeoUndo{}), (std::pair<bool, QString>{false, "Espera a que termine lo que se está haciendo"}));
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
    struct Case { double lat; QString message; };
    const QList<Case> cases = {
        {3.5, "1 imagen situada (sin nombre del lugar: OpenStreetMap no conoce ningún lugar ahí)"},
        {4.5, "1 imagen situada (sin nombre del lugar: el servidor tiene un problema (inténtalo más tarde))"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lat);
        EXPECT_EQ(apply({{a, {c.lat, 10.25, {}}}}, true).second, c.message);
    }
}

TEST_F(GeoApply, PlacesNamesAndUndoesOnRealFiles)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is missing";
    ASSERT_TRUE(FixtureMaker::writeJpeg(file("a.jpg"), {}));
    FixtureMaker::JpegOptions gps;
    gps.tags = {{"Exif.GPSInfo.GPSLatitude", "43/1 0/1 0/1"}, {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                {"Exif.GPSInfo.GPSLongitude", "7/1 0/1 0/1"}, {"Exif.GPSInfo.GPSLongitudeRef", "W"}};
    ASSERT_TRUE(FixtureMaker::writeJpeg(file("b.jpg"), gps));
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/CanonRaw.cr2", file("c.CR2")));
    FixtureMaker::JpegOptions city;
    city.tags = {{"Xmp.photoshop.City", "Lugo"}, {"Xmp.xmp.Rating", "2"}};
    ASSERT_TRUE(FixtureMaker::writeJpeg(file("c.JPG"), city));
    openWithMetadata();
    const auto a = photo("a.jpg");
    const auto b = photo("b.jpg");
    const auto c = photo("c.CR2");
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(b->meta()->cameraGPS.value_or(false));
    startGeocoder();

    const auto [step, message] = apply({{a, {1.5, -3.69, 650}}, {b, {9, 9, {}}}, {c, {2.5, -8.1, {}}}}, true);
    EXPECT_EQ(message, "2 imágenes situadas · 1 no se ha movido: tiene el GPS de la cámara");
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->filledPlace);
    ASSERT_EQ(step->items.size(), 2);
    EXPECT_FALSE(step->items[0].geo);
    EXPECT_EQ(step->items[1].iptc.textValue(IPTCKey::city), "Lugo");
    EXPECT_FALSE(m_state->progress());

    EXPECT_EQ(exiftool({"-n", "-s3", "-XMP-exif:GPSLatitude", "-XMP-exif:GPSLongitude", "-XMP-photoshop:City",
                        "-XMP-iptcCore:Location", "-XMP-iptcCore:CountryCode", file("a.jpg")}),
              "1.5 -3.69 Madrid Museo del Prado ES");
    EXPECT_EQ(exiftool({"-s3", "-XMP-photoshop:City", "-XMP-photoshop:State", file("c.xmp")}), "Arzúa A Coruña");
    EXPECT_EQ(exiftool({"-s3", "-XMP-photoshop:City", "-XMP-xmp:Rating", file("c.JPG")}), "Arzúa 2");
    EXPECT_EQ(exiftool({"-n", "-s3", "-XMP-exif:GPSLatitude", "-GPS:GPSLatitude", file("b.jpg")}), "43");
    // In memory: what was written, movable.
    EXPECT_EQ(a->meta()->lat, 1.5);
    EXPECT_EQ(a->meta()->city, "Madrid");
    EXPECT_FALSE(a->meta()->cameraGPS.value_or(false));
    EXPECT_EQ(c->meta()->lat, 2.5);

    EXPECT_EQ(undo(*step), (std::pair<bool, QString>{true, "Deshecho: 2 imágenes como estaban"}));
    EXPECT_EQ(exiftool({"-s3", "-XMP-exif:GPSLatitude", "-XMP-photoshop:City", file("a.jpg")}), "");
    EXPECT_EQ(exiftool({"-s3", "-XMP-photoshop:City", "-XMP-xmp:Rating", file("c.JPG")}), "Lugo 2");
    EXPECT_FALSE(a->meta()->lat);
    EXPECT_FALSE(c->meta()->lat);

    // No answer from the geocoder: placed without names.
    // No place names here.
    Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), unreachableAddress());
    EXPECT_EQ(apply({{a, {30, 30, {}}}}, true).second,
              "1 imagen situada (sin nombre del lugar: no hay conexión con OpenStreetMap)");
}

TEST_F(GeoApply, AFileThatRefusesTheWrite)
{
    for (const QString name : {"a.jpg", "b.jpg", "d.jpg", "e.jpg"})
        ASSERT_TRUE(FixtureMaker::writeJpeg(file(name), {}));
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/ExtendedXMP.jpg", file("c.jpg")));
    openWithMetadata();
    QList<std::pair<std::shared_ptr<Photo>, GeoPoint>> plan;
    for (const auto &photo : m_state->photos())
        plan.append({photo, {40, -3, {}}});
    ASSERT_EQ(plan.size(), 5);
    const auto [step, message] = apply(plan, false);
    EXPECT_EQ(message, "No se pudo guardar en 1: c.jpg: usa XMP extendido (no se modifica por seguridad)");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->items.size(), 5);
    EXPECT_EQ(photo("e.jpg")->meta()->lat, 40);
    EXPECT_FALSE(photo("c.jpg")->meta()->lat);
}

} // namespace
