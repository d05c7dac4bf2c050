// The probe's preselect and taste commands on a folder of real dated JPEGs: the colours land in
// the marks a new process reads back, the samples file reads with Python's struct and the model
// with jq.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Checks the probe from outside: each step starts it as a process of its own, so what one command
// leaves for the next passes through the disk. A test first writes its dated JPEGs into `folder`,
// then calls `probe()` with a command and reads the JSON it prints. All runs of one test share the
// folders under `home`, so the order of the calls matters: scoring depends on an earlier learning
// run, and forgetting undoes it.
class ProbePreselectTest : public ::testing::Test
{
protected:
    // A bad exit code is recorded together with the process's error output, but the test goes on.
    // Output that is not JSON gives an empty object, so the checks that follow fail on missing
    // values instead of crashing.
    QJsonObject probe(const QStringList &arguments)
    {
        const ToolResult result = runProbe(arguments, environment());
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return QJsonDocument::fromJson(result.out).object();
    }

    QStringList environment() const
    {
        // Settings, cache and learned data all go under `home`, so a run neither sees nor changes
        // those of the user who starts the tests.
        return { QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
            QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral("cache")),
            QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data")) };
    }

    QString dataFile(const QString &name) const
    {
        // "data" here has to match the XDG_DATA_HOME set in `environment()`.
        return home.filePath(QStringLiteral("data/kavlo/") + name);
    }

    // `scenes` scenes a minute apart, each of `frames` identical frames a second apart, every
    // scene in colours of its own: "s01-1.jpg", "s01-2.jpg"…
    void writeScenes(int scenes, int frames)
    {
        for (int s = 0; s < scenes; ++s) {
            for (int f = 0; f < frames; ++f) {
                FixtureMaker::JpegOptions options;
                options.size = QSize(160, 120);
                // Red changes with each scene, green every four and blue alternates: scene 5 gets
                // (96, 96, 160). Red and green together tell 16 scenes apart; scene 16 would have
                // the colours of scene 0 again.
                options.fill
                    = QColor(32 + 64 * (s % 4), 32 + 64 * ((s / 4) % 4), 224 - 64 * (s % 2));
                // Scene 1, frame index 1 gives 61 seconds, written as 10:01:01. From 60 frames on,
                // a scene would run into the next one's minute, and from 60 scenes on the minutes
                // would pass 59, as the hour is fixed.
                const int seconds = s * 60 + f;
                options.tags.insert(QStringLiteral("Exif.Photo.DateTimeOriginal"),
                    QStringLiteral("2026:03:01 10:%1:%2")
                        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                        .arg(seconds % 60, 2, 10, QLatin1Char('0')));
                // A failed ASSERT leaves only this helper, not the test that called it.
                ASSERT_TRUE(FixtureMaker::writeJpeg(
                    folder.filePath(
                        QStringLiteral("s%1-%2.jpg").arg(s, 2, 10, QLatin1Char('0')).arg(f + 1)),
                    options));
            }
        }
    }

    TempDir home;
    TempDir folder;
};

QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    return list;
}

} // namespace

TEST_F(ProbePreselectTest, ColoursTheBestOfEachSceneAndTheRestOnDisk)
{
    writeScenes(3, 3);
    const QJsonObject run
        = probe({ QStringLiteral("preselect"), folder.path(), QStringLiteral("--drop-blurry"),
            QStringLiteral("0"), QStringLiteral("--rest"), QStringLiteral("5") });
    // Three scenes of three make 9 images; one chosen in each leaves 9 - 3 = 6 repeated. With
    // `--drop-blurry 0` none is discarded.
    EXPECT_EQ(run.value("toast").toString(),
        QStringLiteral("9 imágenes · 3 grupos de repetidas · 3 elegidas · 6 repetidas · 0 "
                       "descartadas"));
    const QJsonArray groups = run.value("groups").toArray();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(strings(groups.at(1)), QStringList({ "s01-1.jpg", "s01-2.jpg", "s01-3.jpg" }));
    // The frames of a scene are identical, so nothing but their order can decide: the earliest is
    // chosen.
    EXPECT_EQ(strings(run.value("chosen")), QStringList({ "s00-1.jpg", "s01-1.jpg", "s02-1.jpg" }));
    // The grid shows only the chosen colour; nothing is selected.
    EXPECT_EQ(strings(run.value("visible")), strings(run.value("chosen")));
    EXPECT_TRUE(strings(run.value("selection")).isEmpty());

    // A new process reads the colours back from the folder.
    const QJsonObject marks
        = probe({ QStringLiteral("load"), folder.path() }).value("marks").toObject();
    // The run named no colour for the chosen photos, so 3 is the default; 5 is the one given with
    // `--rest`.
    EXPECT_EQ(marks.value("s00-1.jpg").toObject().value("c").toInt(), 3);
    EXPECT_EQ(marks.value("s00-2.jpg").toObject().value("c").toInt(), 5);
    EXPECT_EQ(marks.value("s02-3.jpg").toObject().value("c").toInt(), 5);

    // Over two selected files, without the filter: the selection becomes the chosen one.
    const QJsonObject selected = probe({ QStringLiteral("preselect"), folder.path(),
        QStringLiteral("--selection"), folder.filePath(QStringLiteral("s01-2.jpg")),
        folder.filePath(QStringLiteral("s01-3.jpg")), QStringLiteral("--show-chosen"),
        QStringLiteral("0"), QStringLiteral("--drop-blurry"), QStringLiteral("0"),
        QStringLiteral("--keep-existing"), QStringLiteral("0") });
    // Both files carry colour 5 from the first run, and with `--keep-existing 0` they still take
    // part. Only the two named files are counted, though their scene has a third frame.
    EXPECT_EQ(selected.value("toast").toString(),
        QStringLiteral("2 imágenes · 1 grupo de repetidas · 1 elegida · 1 repetida · 0 "
                       "descartadas"));
    EXPECT_EQ(strings(selected.value("selection")), QStringList({ "s01-2.jpg" }));
    // With `--show-chosen 0` no filter is set, so all nine photos stay visible.
    EXPECT_EQ(strings(selected.value("visible")).size(), 9);
}

TEST_F(ProbePreselectTest, TasteLearnsScoresAndForgets)
{
    // 16 scenes of two frames: the preselection colours one of each, so 16 are picked and 16 not.
    writeScenes(16, 2);
    // Without `--rest` the repeated frames get no mark. A colour on them would make them count as
    // picked too, and learning would have no counterexamples.
    probe({ QStringLiteral("preselect"), folder.path(), QStringLiteral("--drop-blurry"),
        QStringLiteral("0") });

    const QJsonObject empty
        = probe({ QStringLiteral("taste"), QStringLiteral("score"), folder.path() });
    // Scoring without a model is an answer, not an error: `probe()` still expects exit code 0.
    EXPECT_EQ(empty.value("message").toString(),
        QStringLiteral("Primero tiene que aprender de alguna carpeta tuya ya marcada."));
    EXPECT_TRUE(empty.value("scores").toObject().isEmpty());

    const QJsonObject learnt
        = probe({ QStringLiteral("taste"), QStringLiteral("learn"), folder.path() });
    EXPECT_EQ(learnt.value("message").toString(),
        QStringLiteral("Aprendido de 32 imágenes. En total, 32 imágenes (16 elegidas)."));
    // The total comes first, then the picked ones among them.
    EXPECT_EQ(learnt.value("counts").toArray(), QJsonArray({ 32, 16 }));
    const QJsonObject model = learnt.value("model").toObject();
    EXPECT_EQ(model.value("length").toInt(), 324);
    EXPECT_EQ(model.value("samples").toInt(), 32);
    // A model exists with 32 samples, but its accuracy is not measured, which is written as null
    // and not as 0.
    EXPECT_TRUE(model.value("accuracy").isNull());

    if (hasTool(QStringLiteral("python3"))) {
        // After the four-byte mark and the sample count, each sample holds a length and that many
        // bytes, one picked byte, then a count and that many four-byte values. With 324 values a
        // sample takes 1305 bytes plus its first text. Comparing the final offset with the file
        // size catches left-over bytes.
        const QByteArray script = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'KGU1'
n, = struct.unpack_from('<I', data, 4)
off, picked, lengths = 8, 0, set()
for _ in range(n):
    l, = struct.unpack_from('<I', data, off); off += 4 + l
    picked += data[off]; off += 1
    m, = struct.unpack_from('<I', data, off); off += 4 + 4 * m
    lengths.add(m)
assert off == len(data)
print(n, picked, sorted(lengths))
)";
        const ToolResult python = runTool(QStringLiteral("python3"),
            { QStringLiteral("-c"), QString::fromUtf8(script),
                dataFile(QStringLiteral("gusto-datos.bin")) });
        // A failed assert in the script prints nothing to `out`, so the comparison fails and shows
        // Python's traceback.
        EXPECT_EQ(python.out, QByteArray("32 16 [324]\n")) << python.err.constData();
    }
    if (hasTool(QStringLiteral("jq"))) {
        // The weights and the means need one entry for each value of a sample, hence 324 twice.
        // The date must be in UTC, to the second.
        const ToolResult jq = runTool(QStringLiteral("jq"),
            { QStringLiteral("-r"),
                QStringLiteral("[(.w|length), (.mean|length), .samples, .picked, "
                               "(.date|test(\"^[0-9-]{10}T[0-9:]{8}Z$\"))] "
                               "| map(tostring) | join(\" \")"),
                dataFile(QStringLiteral("gusto-modelo.json")) });
        EXPECT_EQ(jq.out, QByteArray("324 324 32 16 true\n")) << jq.err.constData();
    }

    const QJsonObject scored
        = probe({ QStringLiteral("taste"), QStringLiteral("score"), folder.path() });
    const QJsonObject scores = scored.value("scores").toObject();
    EXPECT_EQ(scores.size(), 32);
    // The mean depends on the trained model, so only the text before it is compared.
    EXPECT_TRUE(scored.value("message").toString().startsWith(
        QStringLiteral("32 imágenes puntuadas (media ")));

    // Leaving the folder learns from it once for one selection.
    const QJsonObject auto1 = probe({ QStringLiteral("taste"), QStringLiteral("autolearn"),
        folder.path(), QStringLiteral("--twice") });
    // The manual learning above covered the same photos, yet it does not use up the automatic one.
    EXPECT_EQ(auto1.value("toasts").toArray(),
        QJsonArray({ "Kavlo ha aprendido de tu selección en la carpeta anterior" }));

    const QJsonObject forgotten = probe({ QStringLiteral("taste"), QStringLiteral("forget") });
    EXPECT_EQ(forgotten.value("message").toString(),
        QStringLiteral("Kavlo ha olvidado todo lo aprendido."));
    EXPECT_EQ(forgotten.value("counts").toArray(), QJsonArray({ 0, 0 }));
    EXPECT_TRUE(forgotten.value("model").isNull());
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("gusto-datos.bin"))));
    // Asking in another process shows that the zeros come from the disk and not from the memory of
    // the run that forgot.
    EXPECT_EQ(
        probe({ QStringLiteral("taste"), QStringLiteral("status") }).value("counts").toArray(),
        QJsonArray({ 0, 0 }));
}
