// The taste samples file byte by byte, the store's additions, trimming and forgetting, and the
// model file, checked against Python's struct reading and jq where they read the same files.

#include "preselect/TasteStore.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Entry = TasteStore::Entry;

// Little-endian fields of a samples file.
QByteArray u32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

// Writes the float's four IEEE 754 bytes with the lowest first, so 1.0f becomes 00 00 80 3f.
QByteArray f32(float value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<float>(value, bytes.data());
    return bytes;
}

// Builds one entry apart from the store's own encoder, so the two can be checked against each
// other: key length, key, flag byte, number of floats, floats. The length counts UTF-8 bytes and
// not characters. Key "a" with two floats takes 4 + 1 + 1 + 4 + 8 = 18 bytes. The flag is a raw
// byte so that tests can also write values other than 0 and 1.
QByteArray entryBytes(const QByteArray &key, char flag, const std::vector<float> &vector)
{
    QByteArray bytes
        = u32(quint32(key.size())) + key + QByteArray(1, flag) + u32(quint32(vector.size()));
    for (const float value : vector)
        bytes += f32(value);
    return bytes;
}

// The numbers are hard on a text format: a third has no exact decimal form, 3.4e38 is close to the
// largest float, and others are tiny. A writer that drops digits would fail the round trip.
TasteModel sampleModel()
{
    TasteModel model;
    model.w = { 0.1f, -1e-7f, 3.4e38f, 1.0f / 3.0f };
    model.b = -0.7f;
    model.mean = { 0.5f, 0.25f, 1e-30f, 2.0f };
    // The first value sits on the lowest deviation the reader accepts. The float nearest to 0.0001
    // is slightly below it as a double, and it must still be read.
    model.std = { 0.0001f, 1.0f, 7.5f, 0.3f };
    model.samples = 120;
    model.picked = 45;
    model.accuracy = 0.8166666666666667;
    model.date = QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7), Qt::UTC);
    return model;
}

// Starts from what toJson() really writes, so a test that changes one field knows the rest is
// sound. The dereference relies on the sample model having only finite numbers.
QJsonObject modelObject()
{
    return QJsonDocument::fromJson(*sampleModel().toJson()).object();
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(TasteStore, EncodesTheSamplesFileByteByByte)
{
    // The second key has 8 characters but 9 bytes, since ñ takes two in UTF-8. Its empty vector
    // still writes a count of 0.
    const QByteArray expected = QByteArray("KGU1") + u32(2)
        + entryBytes("/f/a.jpg", 1, { 1.0f, -2.5f }) + entryBytes("/f/ñ.jpg", 0, {});
    EXPECT_EQ(TasteStore::encodeSamples({ { "/f/a.jpg", true, { 1.0f, -2.5f } },
                  { QStringLiteral("/f/ñ.jpg"), false, {} } }),
        expected);
    // The first entry starts at offset 8, after the 4 magic bytes and the 4 bytes of the count.
    // The bytes are spelled out here so that a mistake in the helpers above would show. The
    // explicit length is needed because a zero byte would otherwise end the literal.
    EXPECT_EQ(expected.mid(8, 4), QByteArray("\x08\x00\x00\x00", 4));
    // The first vector starts at 8 + 4 + 8 + 1 + 4 = 25, past the key length, the key, the flag
    // and the number of floats.
    EXPECT_EQ(expected.mid(25, 8), QByteArray("\x00\x00\x80\x3f\x00\x00\x20\xc0", 8));
}

TEST(TasteStore, DecodesWhatIsThereAndStopsAtDamage)
{
    const QByteArray a = entryBytes("a", 1, { 1, 2 });
    const QByteArray b = entryBytes("b", 0, { 3 });
    const QByteArray c = entryBytes("c", 1, { 4, 5, 6 });
    struct Case
    {
        const char *title;
        QByteArray bytes;
        QStringList keys;
        // True if as many entries as the header claims could be read. Bytes after the last one do
        // not count as damage, and entries before a damaged one are kept either way.
        bool whole;
    };
    // The claimed sizes near the 32-bit limit must be checked against the bytes that are left, in
    // a type wide enough. In 32 bits, 0xfffffffc plus 4 wraps to 0, and 0xffffffff floats times 4
    // bytes wraps as well, so an oversized claim could look small. Nor may the claimed count of
    // entries decide how much memory is taken.
    const std::vector<Case> cases = {
        { "empty", {}, {}, false },
        { "shorter than 8 bytes", "KGU1\x01", {}, false },
        { "no entry", QByteArray("KGU1") + u32(0), {}, true },
        { "three claimed, none there", QByteArray("KGU1") + u32(3), {}, false },
        { "another magic", QByteArray("KGU2") + u32(1) + a, {}, false },
        { "three entries", QByteArray("KGU1") + u32(3) + a + b + c, { "a", "b", "c" }, true },
        { "the third cut inside its vector",
            QByteArray("KGU1") + u32(3) + a + b + c.left(c.size() - 3), { "a", "b" }, false },
        { "cut inside a key", QByteArray("KGU1") + u32(2) + a + b.left(5), { "a" }, false },
        { "cut before a vector length", QByteArray("KGU1") + u32(2) + a + b.left(6), { "a" },
            false },
        { "bytes after the last entry", QByteArray("KGU1") + u32(1) + a + "junk", { "a" }, true },
        { "billions of entries claimed", QByteArray("KGU1") + u32(0xffffffffu) + a, { "a" },
            false },
        { "a vector of billions claimed",
            QByteArray("KGU1") + u32(1) + u32(1) + "k\x01" + u32(0xffffffffu), {}, false },
        { "a key of billions claimed", QByteArray("KGU1") + u32(1) + u32(0xfffffffcu) + "k", {},
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const TasteStore::Decoded decoded = TasteStore::decodeSamples(c.bytes);
        QStringList keys;
        for (const Entry &entry : decoded.entries)
            keys.append(entry.key);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(decoded.whole, c.whole);
    }

    // Key x comes first and third with a between, so three stored entries become two.
    const TasteStore::Decoded decoded = TasteStore::decodeSamples(QByteArray(QByteArray("KGU1")
        + u32(3) + entryBytes("x", 2, { 7 }) + a + entryBytes("x", 1, { 8, 9 })));
    ASSERT_EQ(decoded.entries.size(), 2);
    // A flag of 2 is not picked; a key seen twice keeps its last entry at its first place.
    EXPECT_EQ(decoded.entries.at(0), (Entry { "x", true, { 8, 9 } }));
    EXPECT_EQ(decoded.entries.at(1), (Entry { "a", true, { 1, 2 } }));
    // Above, the x with flag 2 was replaced by one with flag 1, so the meaning of 2 needs an entry
    // of its own.
    EXPECT_FALSE(
        TasteStore::decodeSamples(QByteArray(QByteArray("KGU1") + u32(1) + entryBytes("y", 2, {})))
            .entries.first()
            .picked);
}

TEST(TasteStore, AddsReplacesAndWritesAFilePythonReads)
{
    TempDir dir;
    TasteStore store(dir.path());
    store.add({ { "/f/a.jpg", true, { 1.5f, 2 } }, { "/f/b.jpg", false, { 3, 4 } } });
    // The first key is already stored. Its new entry replaces both the vector and the picked flag,
    // so of three samples only ñ is still picked.
    store.add({ { "/f/a.jpg", false, { 9, 9 } },
        { QStringLiteral("/f/ñ.jpg"), true, { 0.1f, -0.25f } } });
    EXPECT_EQ(store.counts(), std::make_pair(qsizetype(3), qsizetype(1)));
    EXPECT_EQ(store.vector(QStringLiteral("/f/a.jpg")), QList<float>({ 9, 9 }));
    EXPECT_FALSE(store.vector(QStringLiteral("/f/c.jpg")));

    if (!hasTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is missing";
    // The "<" in the formats means little-endian without padding, which matches the packed fields.
    // The last assertion makes sure that the entries fill the file exactly.
    const QByteArray script = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'KGU1'
n, = struct.unpack_from('<I', data, 4)
off = 8
for _ in range(n):
    l, = struct.unpack_from('<I', data, off); off += 4
    key = data[off:off + l].decode('utf-8'); off += l
    flag = data[off]; off += 1
    m, = struct.unpack_from('<I', data, off); off += 4
    vec = struct.unpack_from('<%df' % m, data, off); off += 4 * m
    print(key, flag, ' '.join(repr(v) for v in vec))
assert off == len(data)
)";
    const ToolResult python = runTool(QStringLiteral("python3"),
        { QStringLiteral("-c"), QString::fromUtf8(script), store.samplesPath() });
    ASSERT_EQ(python.exitCode, 0) << python.err.constData();
    // Python widens the stored floats to doubles, which is why 0.1f prints as 0.10000000149011612.
    // The replaced a.jpg is still first, because a replacement keeps its place.
    EXPECT_EQ(QString::fromUtf8(python.out),
        QStringLiteral("/f/a.jpg 0 9.0 9.0\n/f/b.jpg 0 3.0 4.0\n/f/ñ.jpg 1 "
                       "0.10000000149011612 -0.25\n"));

    // Another process start reads the same samples, in the same order.
    TasteStore again(dir.path());
    // samples() gives the flag and the vector without the key, so the order is what ties these
    // pairs to the files.
    QList<std::pair<bool, QList<float>>> expected
        = { { false, { 9, 9 } }, { false, { 3, 4 } }, { true, { 0.1f, -0.25f } } };
    EXPECT_EQ(again.samples(), expected);
}

TEST(TasteStore, KeepsTheNewestTwentyThousand)
{
    TempDir dir;
    TasteStore store(dir.path());
    QList<Entry> entries;
    for (int i = 0; i < 20005; ++i)
        entries.append({ QStringLiteral("/f/%1.jpg").arg(i), i % 2 == 0, { float(i) } });
    // Two calls make the limit apply to old and new samples together. The first 10 fit, the other
    // 19995 bring the total to 20005, and numbers 0 to 4 have to go.
    store.add(entries.mid(0, 10));
    store.add(entries.mid(10));
    EXPECT_EQ(store.counts().first, 20000);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(store.vector(QStringLiteral("/f/%1.jpg").arg(i))) << i;
    EXPECT_EQ(store.vector(QStringLiteral("/f/5.jpg")), QList<float>({ 5 }));
    EXPECT_EQ(store.samples().first().second, QList<float>({ 5 }));
    // The file is decoded separately to show that trimming reaches the disk too, with a header
    // count that matches the entries.
    QFile file(store.samplesPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TasteStore::Decoded decoded = TasteStore::decodeSamples(file.readAll());
    EXPECT_TRUE(decoded.whole);
    EXPECT_EQ(decoded.entries.size(), 20000);
    EXPECT_EQ(decoded.entries.first().key, QStringLiteral("/f/5.jpg"));
    EXPECT_EQ(decoded.entries.last().key, QStringLiteral("/f/20004.jpg"));
}

TEST(TasteStore, AnUnreadableSamplesFileIsKeptAsideOnceBeforeItIsReplaced)
{
    const QByteArray a = entryBytes("/f/a.jpg", 1, { 1, 2 });
    // The cut file holds one whole entry, then the length of a second key and 3 of its 8 bytes.
    // One sample can be read from it, and none from the other two.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        { "another magic", QByteArray("XXXX") + u32(1) + a },
        { "short", "KGU" },
        { "cut", QByteArray("KGU1") + u32(2) + a + a.left(7) },
    };
    for (const auto &[title, bytes] : cases) {
        SCOPED_TRACE(title);
        TempDir dir;
        TasteStore store(dir.path());
        // Written after the store was constructed and still picked up by counts() below, so the
        // store reads its file on first use and not in the constructor.
        ASSERT_FALSE(dir.write(QStringLiteral("gusto-datos.bin"), bytes).isEmpty());
        const qsizetype before = store.counts().first;
        store.add({ { "/f/new.jpg", false, { 5 } } });
        // By the second addition the damaged file has been replaced by a sound one, so no further
        // copy may appear.
        store.add({ { "/f/other.jpg", false, { 6 } } });
        EXPECT_EQ(store.counts().first, before + 2);
        const QStringList aside
            = QDir(dir.path())
                  .entryList({ QStringLiteral("gusto-datos-ilegible-*.bin") }, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^gusto-datos-ilegible-\\d{8}-\\d{6}\\.bin$"))
                        .match(aside.first())
                        .hasMatch());
        // The copy must match byte for byte, including the part that could not be decoded.
        EXPECT_EQ(dir.read(aside.first()), bytes);
        EXPECT_TRUE(TasteStore::decodeSamples(dir.read(QStringLiteral("gusto-datos.bin"))).whole);
    }

    // A sound file is not copied.
    TempDir dir;
    dir.write(QStringLiteral("gusto-datos.bin"), QByteArray("KGU1") + u32(1) + a);
    TasteStore store(dir.path());
    store.add({ { "/f/new.jpg", false, { 5 } } });
    EXPECT_EQ(store.counts(), std::make_pair(qsizetype(2), qsizetype(1)));
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*ilegible*") }).size(), 0);
}

TEST(TasteStore, TheModelFileRoundTripsAndJqReadsIt)
{
    TempDir dir;
    TasteStore store(dir.path());
    EXPECT_FALSE(store.model());
    store.setModel(sampleModel());
    // A second store has nothing in memory, so an equal model can only have come from the file.
    TasteStore again(dir.path());
    ASSERT_TRUE(again.model());
    EXPECT_EQ(*again.model(), sampleModel());

    // Skipping ends the test here, after the round trip has been checked.
    if (!hasTool(QStringLiteral("jq")))
        GTEST_SKIP() << "jq is missing";
    const ToolResult jq = runTool(QStringLiteral("jq"),
        { QStringLiteral("-r"),
            QStringLiteral("[.date, (.w|length), (.std|length), .samples, .picked, .accuracy, .b] "
                           "| map(tostring) | join(\" \")"),
            store.modelPath() });
    ASSERT_EQ(jq.exitCode, 0) << jq.err.constData();
    // The accuracy is a double and keeps its digits. The value of b is a float widened to a
    // double, so -0.7f appears as -0.699999988079071.
    EXPECT_EQ(QString::fromUtf8(jq.out).trimmed(),
        QStringLiteral("2026-12-14T09:05:07Z 4 4 120 45 0.8166666666666667 "
                       "-0.699999988079071"));
}

TEST(TasteStore, ModelFilesThatDoNotReadSoundlyGiveNoModel)
{
    struct Case
    {
        const char *title;
        // Changes one thing in a sound model object before it is turned back into bytes and read.
        std::function<void(QJsonObject &)> change;
        bool reads;
        // Compared only when the model reads. Cases that take the accuracy away set it to nullopt.
        std::optional<double> accuracy = 0.8166666666666667;
    };
    // A missing or null accuracy means not measured, while one of the wrong type rejects the file.
    // The other fields tried here are required. The offset date reads as the sample's own instant,
    // since 10:05:07 at +01:00 is 09:05:07 UTC.
    const std::vector<Case> cases = {
        { "as written", [](QJsonObject &) {}, true },
        { "without accuracy", [](QJsonObject &o) { o.remove("accuracy"); }, true, std::nullopt },
        { "accuracy null", [](QJsonObject &o) { o.insert("accuracy", QJsonValue::Null); }, true,
            std::nullopt },
        { "accuracy a text", [](QJsonObject &o) { o.insert("accuracy", "alta"); }, false },
        { "without date", [](QJsonObject &o) { o.remove("date"); }, false },
        { "a date that is no date", [](QJsonObject &o) { o.insert("date", "ayer"); }, false },
        { "an offset date", [](QJsonObject &o) { o.insert("date", "2026-12-14T10:05:07+01:00"); },
            true },
        { "without b", [](QJsonObject &o) { o.remove("b"); }, false },
        { "samples as a text", [](QJsonObject &o) { o.insert("samples", "120"); }, false },
        { "picked not whole", [](QJsonObject &o) { o.insert("picked", 4.5); }, false },
        { "w of another length",
            [](QJsonObject &o) {
                o.insert("w", QJsonArray({ 1, 2, 3 }));
            },
            false },
        { "std of another length",
            [](QJsonObject &o) {
                o.insert("std", QJsonArray({ 1, 2, 3, 4, 5 }));
            },
            false },
        { "a number beyond float",
            [](QJsonObject &o) {
                // 1e39 is valid JSON and fits a double, but the largest float is about 3.4e38, so
                // it would become infinity.
                o.insert("mean", QJsonArray({ 1, 2, 1e39, 4 }));
            },
            false },
        { "a deviation below 0.0001",
            [](QJsonObject &o) {
                o.insert("std", QJsonArray({ 1, 2, 0.00009, 4 }));
            },
            false },
        { "a text among the weights",
            [](QJsonObject &o) {
                o.insert("w", QJsonArray({ 1, "2", 3, 4 }));
            },
            false },
        { "no feature",
            [](QJsonObject &o) {
                // The three arrays are emptied together, so their lengths agree and only the rule
                // that a model needs at least one feature can reject it.
                o.insert("w", QJsonArray());
                o.insert("mean", QJsonArray());
                o.insert("std", QJsonArray());
            },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        QJsonObject object = modelObject();
        c.change(object);
        const std::optional<TasteModel> model = TasteModel::fromJson(json(object));
        EXPECT_EQ(model.has_value(), c.reads);
        if (model) {
            EXPECT_EQ(model->accuracy, c.accuracy);
            // QDateTime compares instants, so a date written with another offset is equal if it
            // names the same moment.
            EXPECT_EQ(model->date, sampleModel().date);
        }
    }
    EXPECT_FALSE(TasteModel::fromJson("[1, 2]"));
    EXPECT_FALSE(TasteModel::fromJson("{"));
}

TEST(TasteStore, AModelWithANonFiniteNumberStaysInMemoryAndKeepsTheFormerFile)
{
    TempDir dir;
    TasteStore store(dir.path());
    store.setModel(sampleModel());
    const QByteArray before = dir.read(QStringLiteral("gusto-modelo.json"));
    for (const float bad :
        { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() }) {
        // JSON has no form for NaN or infinity, so toJson() gives nothing and setModel() has
        // nothing to write.
        TasteModel broken = sampleModel();
        broken.w[1] = bad;
        EXPECT_FALSE(broken.toJson());
        store.setModel(broken);
        EXPECT_EQ(dir.read(QStringLiteral("gusto-modelo.json")), before);
        ASSERT_TRUE(store.model());
        // NaN is not equal to itself, so the stored value is tested by kind and not compared with
        // bad.
        EXPECT_TRUE(std::isnan(store.model()->w[1]) || std::isinf(store.model()->w[1]));
    }
}

TEST(TasteStore, ForgetEmptiesTheStoreAndDeletesBothFiles)
{
    TempDir dir;
    {
        // The writer lives only in this block, so the store below has to load its sample from the
        // files.
        TasteStore writer(dir.path());
        writer.add({ { "/f/a.jpg", true, { 1 } } });
        writer.setModel(sampleModel());
    }
    TasteStore store(dir.path());
    EXPECT_EQ(store.counts().first, 1);
    store.forget();
    EXPECT_FALSE(QFile::exists(store.samplesPath()));
    EXPECT_FALSE(QFile::exists(store.modelPath()));
    // Files that appear afterwards are not read again in this process.
    dir.write(
        QStringLiteral("gusto-datos.bin"), QByteArray("KGU1") + u32(1) + entryBytes("b", 1, { 1 }));
    dir.write(QStringLiteral("gusto-modelo.json"), *sampleModel().toJson());
    // The new files hold one picked sample and a sound model, so a store that read them again
    // would report 1 and 1 and return a model.
    EXPECT_EQ(store.counts(), std::make_pair(qsizetype(0), qsizetype(0)));
    EXPECT_FALSE(store.model());
}
