// The feed's rules without a network: versions, parsing, the signature.

#include "platform/updates/UpdateFeed.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <memory>

namespace {

// A throw-away Ed25519 key pair made with OpenSSL, and signatures by it.
class SigningKey
{
public:
    // If any step fails the key stays null and publicKey() returns nothing, which the size check
    // in the signature test catches. Freeing a null context is allowed, so there is one way out
    // for both cases.
    SigningKey()
    {
        EVP_PKEY *key = nullptr;
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        if (context && EVP_PKEY_keygen_init(context) == 1)
            EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        m_key.reset(key);
    }
    // Gives the bare 32 bytes, without the DER wrapping, as evaluate() is handed them. The length
    // goes in as the room in the buffer.
    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t length = size_t(raw.size());
        if (!m_key
            || EVP_PKEY_get_raw_public_key(
                   m_key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length)
                != 1)
            return {};
        return raw;
    }
    // Returns the signature as base64 text, the form in which a feed's signature is published: 64
    // raw bytes become 88 characters. An empty result means that signing failed.
    QByteArray sign(const QByteArray &data) const
    {
        QByteArray signature(64, '\0');
        size_t length = size_t(signature.size());
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(
            EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // Ed25519 hashes the message itself, so the digest argument has to be null and the whole
        // message goes into one EVP_DigestSign call. There is no update step for this kind of key.
        if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1
            || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()),
                   &length, reinterpret_cast<const unsigned char *>(data.constData()),
                   size_t(data.size()))
                != 1)
            return {};
        return signature.toBase64();
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key { nullptr, &EVP_PKEY_free };
};

TEST(UpdatesFeed, ComparesDottedVersionsNumerically)
{
    struct Case
    {
        const char *a;
        const char *b;
        std::optional<int> order;
    };
    // Parts compare as numbers, so 2.10 is above 2.9, 010 equals 10, and a missing part counts as
    // zero, which makes 2.1 equal to 2.1.0. An empty part, a letter, a suffix or a part of ten
    // digits makes the text no version at all. The answer is then nullopt, not an order.
    const Case cases[] = {
        { "2.10", "2.9", 1 },
        { "2.1", "2.1.0", 0 },
        { "2.0.1", "2.0", 1 },
        { "1.9.9", "2", -1 },
        { "010", "10", 0 },
        { "2.1", "2.1-beta", std::nullopt },
        { "", "1", std::nullopt },
        { "1..2", "1", std::nullopt },
        { "1.2.", "1", std::nullopt },
        { "1234567890", "1", std::nullopt },
        { "v2", "1", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(UpdateFeed::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
            c.order);
    }
}

TEST(UpdatesFeed, PicksTheNewestReleaseAboveOursWithAnHttpsPage)
{
    const auto release = [](const char *version, const char *page) {
        return UpdateFeed::Release { QString::fromLatin1(version),
            QUrl(QString::fromLatin1(page)) };
    };
    // Three entries drop out although their numbers are higher: 9 has an http page, 10-rc is not a
    // version and 4 has a page without a host. Of 2.0.10, 3.0 and 2.5, all above 2.0.9, the
    // highest is 3.0. It stands in the middle, so neither the first nor the last entry would pass.
    const QList<UpdateFeed::Release> releases {
        release("2.0.10", "https://example.org/a"),
        release("9", "http://example.org/insecure"),
        release("3.0", "https://example.org/b"),
        release("2.5", "https://example.org/c"),
        release("10-rc", "https://example.org/not-a-version"),
        release("4", "https:///no-host"),
    };
    EXPECT_EQ(UpdateFeed::newerRelease(releases, QStringLiteral("2.0.9")),
        release("3.0", "https://example.org/b"));
    // 3.0 is equal to 3, not above it, and the usable rest is lower, so nothing is offered.
    EXPECT_EQ(UpdateFeed::newerRelease(releases, QStringLiteral("3")), std::nullopt);
}

TEST(UpdatesFeed, ReadsOnlyFeedsWithoutDTDsOrEntities)
{
    // The built-in &amp; is still decoded, since it needs no declaration. A release without a page
    // and an element of another name are passed over without making the feed unreadable, so one
    // release of three elements remains.
    const std::optional<QList<UpdateFeed::Release>> releases = UpdateFeed::parse(
        "<kavlo-updates><release version=\"2.1.0\" page=\"https://example.org/r?a=1&amp;b=2\"/>"
        "<release version=\"3\"/><other version=\"4\" page=\"https://example.org\"/>"
        "</kavlo-updates>");
    ASSERT_TRUE(releases);
    ASSERT_EQ(releases->size(), 1);
    EXPECT_EQ(releases->first().version, QStringLiteral("2.1.0"));
    EXPECT_EQ(releases->first().page, QUrl(QStringLiteral("https://example.org/r?a=1&b=2")));

    // In order: an entity declared in the document, an outside DTD, an entity nobody declared, a
    // wrong root, a feed cut short, an empty text and a second root. Each gives nullopt, which
    // differs from a readable feed with an empty list.
    const char *refused[] = {
        "<!DOCTYPE kavlo-updates [<!ENTITY a \"1\">]><kavlo-updates/>",
        "<!DOCTYPE kavlo-updates SYSTEM \"http://example.org/x.dtd\"><kavlo-updates/>",
        "<kavlo-updates><release version=\"&a;\" page=\"https://e.org\"/></kavlo-updates>",
        "<rss/>",
        "<kavlo-updates><release",
        "",
        "<kavlo-updates/><kavlo-updates/>",
    };
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(UpdateFeed::parse(text), std::nullopt);
    }
}

TEST(UpdatesFeed, ChecksTheSignatureBeforeReadingTheFeed)
{
    const SigningKey key;
    const SigningKey other;
    // Stops here if OpenSSL could not make the key, since the cases below would then fail for a
    // misleading reason.
    ASSERT_EQ(key.publicKey().size(), 32);
    const QByteArray feed = "<kavlo-updates><release version=\"2.1\" "
                            "page=\"https://example.org/2.1\"/></kavlo-updates>";
    const QByteArray unreadable = "<rss/>";
    struct Case
    {
        const char *name;
        QByteArray feed;
        QByteArray signature;
        QByteArray publicKey;
        UpdateCheckResult expected;
    };
    // The tampered feed is still well formed and would offer 2.2, so badSignature shows that its
    // content was not taken. Forty base64 characters hold just 30 of the 64 bytes. White space
    // around a signature is ignored, so a lone line break counts as missing, not as bad. The
    // signed <rss/> passes the signature and fails afterwards, in parsing.
    const Case cases[] = {
        { "found", feed, key.sign(feed), key.publicKey(),
            UpdateCheckResult::found(
                QStringLiteral("2.1"), QUrl(QStringLiteral("https://example.org/2.1"))) },
        { "signature with white space", feed, "  " + key.sign(feed) + "\r\n", key.publicKey(),
            UpdateCheckResult::found(
                QStringLiteral("2.1"), QUrl(QStringLiteral("https://example.org/2.1"))) },
        { "tampered", QByteArray(feed).replace("2.1\"", "2.2\""), key.sign(feed), key.publicKey(),
            UpdateCheckResult::failed(UpdateCheckError::badSignature) },
        { "other key", feed, key.sign(feed), other.publicKey(),
            UpdateCheckResult::failed(UpdateCheckError::badSignature) },
        { "not base64", feed, "!!" + key.sign(feed), key.publicKey(),
            UpdateCheckResult::failed(UpdateCheckError::badSignature) },
        { "short signature", feed, key.sign(feed).left(40), key.publicKey(),
            UpdateCheckResult::failed(UpdateCheckError::badSignature) },
        { "empty signature", feed, "\n", key.publicKey(),
            UpdateCheckResult::failed(UpdateCheckError::missingSignature) },
        { "signed but unreadable", unreadable, key.sign(unreadable), key.publicKey(),
            UpdateCheckResult::failed(UpdateCheckError::unreadableFeed) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdateFeed::evaluate(c.feed, c.signature, c.publicKey, QStringLiteral("2.0")),
            c.expected);
    }
    // Ours at or above every release: none.
    EXPECT_EQ(UpdateFeed::evaluate(feed, key.sign(feed), key.publicKey(), QStringLiteral("2.1.0")),
        UpdateCheckResult::none());
}

TEST(UpdatesFeed, TakesOnlyA32BytePublicKey)
{
    // The length is counted after decoding: 32 bytes pass and 31 do not, although both are valid
    // base64. Text that is not base64 and an empty string are refused too.
    EXPECT_TRUE(UpdateFeed::decodePublicKey(QString::fromLatin1(QByteArray(32, 'k').toBase64())));
    EXPECT_FALSE(UpdateFeed::decodePublicKey(QString::fromLatin1(QByteArray(31, 'k').toBase64())));
    EXPECT_FALSE(UpdateFeed::decodePublicKey(QStringLiteral("not a key")));
    EXPECT_FALSE(UpdateFeed::decodePublicKey(QString()));
}

TEST(UpdatesFeed, EveryErrorHasAMessageAndAName)
{
    // Counts from zero up to unreadableFeed, so this covers the whole enumeration as long as that
    // error stays last and the values have no gaps. An error added after it needs a new end here.
    for (int i = 0; i <= int(UpdateCheckError::unreadableFeed); ++i) {
        const auto error = UpdateCheckError(i);
        EXPECT_FALSE(UpdateCheckResult::message(error).isEmpty()) << i;
        EXPECT_FALSE(UpdateCheckResult::rawValue(error).isEmpty()) << i;
    }
    EXPECT_EQ(UpdateCheckResult::message(UpdateCheckError::badSignature),
        QStringLiteral("La firma de la lista de versiones no es válida."));
}

} // namespace
