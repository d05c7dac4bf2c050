// The upload store and its file "envios.json": the record's JSON form and strict reading, the
// round trip, the ledger and its cap, the damaged file kept aside, and the passwords.

#include "support/TempDir.h"

#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/keychain/Keychain.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Upper case on purpose: serverObject() holds the same id in lower case, so comparing with this
// text shows that reading and writing bring an id to one form.
const QString idText = QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");

// A record that reads well, without the optional "presetID" and with an unknown key "extra". Tests
// copy it and alter a single key, so a refusal can be blamed on that key.
QJsonObject serverObject()
{
    return QJsonDocument::fromJson(
        QByteArrayLiteral(R"({"id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","name":"Prensa",)"
                          R"("proto":"sftp","host":"h","port":2222,"user":"u","folder":"/f",)"
                          R"("passive":false,"verifyCert":true,"tempRename":true,)"
                          R"("colorAfter":5,"autoColor":3,"skipSent":false,"extra":1})"))
        .object();
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(UploadServerJson, WritesEveryKeyInOrderAndReadsStrictly)
{
    // The lower-case id and the unknown "extra" must not make the strict reading fail.
    const std::optional<UploadServer> read = UploadServer::fromJson(serverObject());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->idText(), idText);
    EXPECT_EQ(read->proto, UploadProto::sftp);
    EXPECT_EQ(read->port, 2222);
    EXPECT_FALSE(read->passive);
    EXPECT_FALSE(read->presetID);
    QByteArray out;
    read->appendJson(out);
    // Compared byte by byte, since the order of keys matters here and a QJsonObject would sort
    // them by name. The id comes out in upper case, "extra" is dropped and the absent preset
    // leaves no key.
    EXPECT_EQ(out,
        QByteArrayLiteral(
            R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","name":"Prensa","proto":"sftp",)"
            R"("host":"h","port":2222,"user":"u","folder":"/f","passive":false,"verifyCert":true,)"
            R"("tempRename":true,"colorAfter":5,"autoColor":3,"skipSent":false})"));

    UploadServer fresh;
    fresh.presetID = QUuid::createUuid();
    QByteArray freshText;
    fresh.appendJson(freshText);
    // fromJson() gives an optional: a refused record is empty and differs from `fresh`, so this
    // one comparison checks both that it reads and that no field changes.
    EXPECT_EQ(UploadServer::fromJson(QJsonDocument::fromJson(freshText).object()), fresh);
    UploadServer plain;
    QByteArray plainText;
    plain.appendJson(plainText);
    // An unset preset is left out altogether, not written as null.
    EXPECT_FALSE(plainText.contains("presetID"));
    EXPECT_EQ(UploadServer::fromJson(QJsonDocument::fromJson(plainText).object()), plain);

    // Each row spoils one key: a value in the wrong case or unknown, a missing key, a wrong type,
    // or a number with a fraction where a whole one is needed. A number does not pass for a
    // boolean (passive 1), nor a boolean for a number (colorAfter true).
    const struct
    {
        const char *key;
        QJsonValue value; // undefined removes the key
    } broken[] = {
        { "proto", QStringLiteral("FTP") },
        { "proto", QStringLiteral("scp") },
        { "skipSent", QJsonValue(QJsonValue::Undefined) },
        { "port", QJsonValue(QJsonValue::Undefined) },
        { "port", QStringLiteral("21") },
        { "port", 21.5 },
        { "id", QStringLiteral("not-a-uuid") },
        { "id", 7 },
        { "name", QJsonValue(QJsonValue::Null) },
        { "passive", 1 },
        { "presetID", QStringLiteral("x") },
        { "colorAfter", true },
    };
    // The object is built again in each round, so the damage of one row does not reach the next.
    for (const auto &c : broken) {
        SCOPED_TRACE(c.key);
        QJsonObject object = serverObject();
        if (c.value.isUndefined())
            object.remove(QLatin1String(c.key));
        else
            object.insert(QLatin1String(c.key), c.value);
        EXPECT_FALSE(UploadServer::fromJson(object));
    }
    // Null is refused for "name" in the table above but accepted for "presetID", where it means
    // the same as a missing key.
    QJsonObject nullPreset = serverObject();
    nullPreset.insert(QStringLiteral("presetID"), QJsonValue::Null);
    EXPECT_TRUE(UploadServer::fromJson(nullPreset));
}

// gtest builds a new fixture for each test, so folder, store file and keychain are not shared
// between tests.
class UploadStoreTest : public ::testing::Test
{
protected:
    // Passwords go to a store in memory, new for each test: the user's real keychain stays out of
    // it, and a password left by one test cannot satisfy another.
    void SetUp() override { Keychain::setStore(std::make_shared<MemoryKeychainStore>()); }

    // Writes a real file of `size` bytes and describes it with the same path and size, the two
    // things that tell one sent photo from another in the ledger.
    std::shared_ptr<Photo> photo(const QString &name, qint64 size)
    {
        const QString path = m_dir.write(name, QByteArray(size, 'x'));
        ScannedItem item;
        item.url = path;
        item.previewURL = path;
        item.files = { path };
        item.size = size;
        return Photo::make(item);
    }

    // The "Kavlo" folder is not made here: the first save of a store has to manage without it, and
    // a test that writes the file by hand makes it first.
    QString path() const { return m_dir.filePath(QStringLiteral("Kavlo/envios.json")); }

    TempDir m_dir;
};

// The first store is destroyed at the end of its block, so what the second one knows can have come
// only from the file.
TEST_F(UploadStoreTest, FirstChangeCreatesTheFileAndEverythingReadsBack)
{
    EXPECT_FALSE(QFile::exists(path()));
    UploadServer server;
    server.name = QStringLiteral("Prensa «diaria»");
    server.presetID = QUuid::createUuid();
    const std::shared_ptr<Photo> sent = photo(QStringLiteral("a.jpg"), 10);
    {
        UploadStore store(path());
        EXPECT_TRUE(store.servers().isEmpty());
        store.setServers({ server });
        store.setLastServer(server.id);
        store.markSent(*sent, server.id);
        // Marking the same photo twice must leave one ledger key, which the size of 1 below
        // checks.
        store.markSent(*sent, server.id);
    }
    const QByteArray text = fileText(path());
    EXPECT_TRUE(text.startsWith(R"({"servers":[{"id":")")) << text.constData();
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_TRUE(text.contains(server.idText().toLatin1()));
    UploadStore again(path());
    EXPECT_EQ(again.servers(), QList<UploadServer> { server });
    EXPECT_EQ(again.lastServer(), server.id);
    EXPECT_EQ(again.sent().value(server.idText()).size(), 1);
    EXPECT_TRUE(again.isSent(*sent, server.id));
    // sentServers() asks about the photo on whichever server, isSent() about one given server.
    EXPECT_TRUE(again.sentServers(*sent));
    EXPECT_EQ(again.server(server.id), server);
    EXPECT_FALSE(again.server(QUuid::createUuid()));

    // Another size or another place is another photo.
    const std::shared_ptr<Photo> resized = photo(QStringLiteral("a.jpg"), 11);
    // Same path, but 11 bytes instead of 10: an edited photo counts as not sent.
    EXPECT_FALSE(again.isSent(*resized, server.id));
    const std::shared_ptr<Photo> moved = photo(QStringLiteral("otra/a.jpg"), 10);
    EXPECT_FALSE(again.sentServers(*moved));

    // The file is read straight after the change, with no call to save(): the setter itself must
    // write it, and drop the key rather than store a null.
    again.setLastServer(std::nullopt);
    EXPECT_FALSE(fileText(path()).contains("lastServer"));
}

TEST_F(UploadStoreTest, RemovingAServerTakesItsPasswordAndLedger)
{
    UploadServer server;
    const std::shared_ptr<Photo> sent = photo(QStringLiteral("a.jpg"), 10);
    UploadStore store(path());
    store.setServers({ server });
    store.setLastServer(server.id);
    store.markSent(*sent, server.id);
    Keychain::setPassword(QStringLiteral("secreto"), server.idText());
    // Shows that the password was really there; otherwise finding none after the removal would
    // prove nothing.
    ASSERT_EQ(Keychain::password(server.idText()), QStringLiteral("secreto"));
    store.removeServer(server.id);
    EXPECT_TRUE(store.servers().isEmpty());
    EXPECT_FALSE(store.sent().contains(server.idText()));
    // The keychain is written in the background.
    UploadPasswords::shared().finishWrites();
    EXPECT_EQ(Keychain::password(server.idText()), std::nullopt);
    // The removed id stays as the last server, so callers must look it up with server(), which
    // then finds nothing, instead of taking it for a live one.
    EXPECT_EQ(store.lastServer(), server.id);
    EXPECT_FALSE(store.server(store.lastServer()));
    const QByteArray text = fileText(path());
    EXPECT_FALSE(text.contains("secreto"));
    EXPECT_EQ(text, store.encoded());
}

TEST_F(UploadStoreTest, TheLedgerCapKeepsTheNewestKeys)
{
    UploadServer server;
    QByteArray text = R"({"servers":[],"sent":{")" + server.idText().toLatin1() + R"(":[)";
    // The bound is included, so this writes ledgerCap + 1 different keys, one too many. With a cap
    // of 20000 they run from /f/0.jpg to /f/20000.jpg.
    for (int i = 0; i <= UploadStore::ledgerCap; ++i) {
        if (i > 0)
            text += ',';
        text += "\"/f/" + QByteArray::number(i) + ".jpg|1\"";
    }
    text += ",\"/f/0.jpg|1\"]}}"; // a repeated key counts once, at its newest place
    QDir().mkpath(m_dir.filePath(QStringLiteral("Kavlo")));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    UploadStore store(path());
    // Reading does not cut the ledger: the extra key is still there until a save.
    EXPECT_EQ(store.sent().value(server.idText()).size(), UploadStore::ledgerCap + 1);
    // Nothing was changed in this store, so the save has to be asked for.
    store.save();
    UploadStore again(path());
    // By last appearance the order is 1, 2, ... 20000, 0. Cutting one key from the old end takes
    // 1, while 0 survives through its repetition.
    const QSet<QString> kept = again.sent().value(server.idText());
    EXPECT_EQ(kept.size(), UploadStore::ledgerCap);
    EXPECT_FALSE(kept.contains(QStringLiteral("/f/1.jpg|1"))); // the oldest went
    EXPECT_TRUE(kept.contains(QStringLiteral("/f/2.jpg|1")));
    EXPECT_TRUE(kept.contains(QStringLiteral("/f/0.jpg|1"))); // sent again last
    EXPECT_TRUE(kept.contains(QStringLiteral("/f/20000.jpg|1")));
}

TEST_F(UploadStoreTest, ADamagedFileIsKeptAsideBeforeTheFirstSave)
{
    // In order: JSON cut short, no "sent" key, a server record that cannot be read, a ledger key
    // that is not text, and a last server that is not an id. One bad part condemns the whole file.
    const QList<QByteArray> damaged {
        QByteArrayLiteral("{\"servers\":[], \"sent\":"),
        QByteArrayLiteral(R"({"servers":[]})"),
        QByteArrayLiteral(R"({"servers":[{"id":"x"}],"sent":{}})"),
        QByteArrayLiteral(R"({"servers":[],"sent":{"A":[1]}})"),
        QByteArrayLiteral(R"({"servers":[],"sent":{},"lastServer":"nope"})"),
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.constData());
        // A folder for each case, so the count of files set aside starts from zero.
        TempDir dir;
        const QString target = dir.write(QStringLiteral("envios.json"), bytes);
        UploadStore store(target);
        EXPECT_TRUE(store.servers().isEmpty());
        EXPECT_EQ(fileText(target), bytes); // reading leaves it alone
        // The first change triggers the save, and the unreadable bytes must be set aside before
        // the new text takes their place.
        store.setServers({ UploadServer() });
        const QStringList aside
            = QDir(dir.path()).entryList({ QStringLiteral("envios-ilegible-*.json") }, QDir::Files);
        // Must stop here on a wrong count, because first() below needs a list that is not empty.
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^envios-ilegible-\\d{8}-\\d{6}\\.json$"))
                        .match(aside.first())
                        .hasMatch());
        EXPECT_EQ(fileText(dir.filePath(aside.first())), bytes);
        EXPECT_EQ(fileText(target), store.encoded());
        // Later saves do not move the good file.
        store.setServers({});
        EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("envios-ilegible-*") }).size(), 1);
    }
}

// A second password replaces the first under the same account, and an empty one removes the entry,
// so reading gives no value rather than an empty text.
TEST_F(UploadStoreTest, AnEmptyPasswordClearsTheAccount)
{
    Keychain::setPassword(QStringLiteral("uno"), idText);
    Keychain::setPassword(QStringLiteral("dos"), idText);
    EXPECT_EQ(Keychain::password(idText), QStringLiteral("dos"));
    Keychain::setPassword(QString(), idText);
    EXPECT_EQ(Keychain::password(idText), std::nullopt);
}
