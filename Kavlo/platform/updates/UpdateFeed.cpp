/*
 * Turns the fetched bytes of a feed and its signature into one UpdateCheckResult. evaluate leads:
 * it checks sizes, has verify test the signature over the raw bytes, and only then lets parse read
 * the XML and newerRelease choose among the releases. Versions are compared as lists of numbers,
 * never as text. No state is kept between calls; an empty optional means that the input was
 * refused.
 */
#include "platform/updates/UpdateFeed.h"

#include <QXmlStreamReader>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr int kPublicKeyBytes = 32;
constexpr int kSignatureBytes = 64;
// More digits than any version number needs, and fewer than overflow a qint64.
constexpr int kMaxDigits = 9;

// Trims the ends only, so the newline that closes a signature file is accepted while white space
// inside the text is refused.
std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    // Without the abort flag Qt skips characters outside the alphabet, and a damaged text would
    // still decode to some bytes.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool isHttpsPage(const QUrl &page)
{
    return page.isValid() && page.scheme() == QLatin1String("https") && !page.host().isEmpty();
}

} // namespace

std::optional<QByteArray> UpdateFeed::decodePublicKey(const QString &base64)
{
    // toLatin1 puts a question mark for characters it can't hold; that is no base64 character, so
    // such a key is refused too.
    const std::optional<QByteArray> key = strictBase64(base64.toLatin1());
    if (!key || key->size() != kPublicKeyBytes)
        return std::nullopt;
    return key;
}

bool UpdateFeed::verify(
    const QByteArray &data, const QByteArray &signatureBase64, const QByteArray &publicKey)
{
    const std::optional<QByteArray> signature = strictBase64(signatureBase64);
    if (!signature || signature->size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char *>(publicKey.constData()), kPublicKeyBytes),
        &EVP_PKEY_free);
    if (!key)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(
        EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes internally, so the digest argument must be null and the data goes through the
    // one-shot EVP_DigestVerify.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match: a wrong signature gives 0 and other failures may give a negative
    // number, which a plain truth test would take for success.
    return EVP_DigestVerify(context.get(),
               reinterpret_cast<const unsigned char *>(signature->constData()),
               size_t(signature->size()), reinterpret_cast<const unsigned char *>(data.constData()),
               size_t(data.size()))
        == 1;
}

std::optional<QList<UpdateFeed::Release>> UpdateFeed::parse(const QByteArray &feed)
{
    QXmlStreamReader reader(feed);
    QList<Release> releases;
    // The root is at depth 1 and its direct children at 2; a release nested deeper is ignored.
    int depth = 0;
    bool rootSeen = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // A feed needs neither; one that brings them is not ours.
            return std::nullopt;
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                if (rootSeen || reader.name() != QLatin1String("kavlo-updates"))
                    return std::nullopt;
                rootSeen = true;
            } else if (depth == 2 && reader.name() == QLatin1String("release")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                const QString version = attributes.value(QLatin1String("version")).toString();
                const QString page = attributes.value(QLatin1String("page")).toString();
                // A malformed address is kept here as an invalid QUrl and dropped later by
                // isHttpsPage.
                if (!version.isEmpty() && !page.isEmpty())
                    releases.append({ version, QUrl(page, QUrl::StrictMode) });
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // atEnd is also true after an error, so a feed cut off midway ends the loop normally and is
    // refused here, along with the releases already read.
    if (reader.hasError() || !rootSeen)
        return std::nullopt;
    return releases;
}

std::optional<QList<qint64>> UpdateFeed::versionNumbers(const QString &version)
{
    if (version.isEmpty())
        return std::nullopt;
    QList<qint64> numbers;
    // split keeps empty fields, so "2..1" and "2.1." are refused below.
    const QStringList fields = version.split(u'.');
    for (const QString &field : fields) {
        if (field.isEmpty() || field.size() > kMaxDigits)
            return std::nullopt;
        // toLongLong would accept a sign, as in "+1"; only ASCII digits pass.
        for (const QChar c : field) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        numbers.append(field.toLongLong());
    }
    return numbers;
}

std::optional<int> UpdateFeed::compareVersions(const QString &a, const QString &b)
{
    const std::optional<QList<qint64>> left = versionNumbers(a);
    const std::optional<QList<qint64>> right = versionNumbers(b);
    if (!left || !right)
        return std::nullopt;
    const qsizetype count = std::max(left->size(), right->size());
    // "2.10" against "2.9" is decided by 10 over 9 and gives 1; "2.1" against "2.1.3" compares 0
    // with 3 and gives -1.
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 x = i < left->size() ? left->at(i) : 0;
        const qint64 y = i < right->size() ? right->at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<UpdateFeed::Release> UpdateFeed::newerRelease(
    const QList<Release> &releases, const QString &currentVersion)
{
    std::optional<Release> newest;
    for (const Release &release : releases) {
        if (!isHttpsPage(release.page))
            continue;
        const std::optional<int> order = compareVersions(release.version, currentVersion);
        if (!order || *order <= 0)
            continue;
        // Both versions have already been read as numbers, so the comparison has a value. Being
        // strict, it keeps the first of equals such as "2.1" and "2.1.0".
        if (!newest || compareVersions(release.version, newest->version) > 0)
            newest = release;
    }
    return newest;
}

UpdateCheckResult UpdateFeed::evaluate(const QByteArray &feed, const QByteArray &signatureBase64,
    const QByteArray &publicKey, const QString &currentVersion)
{
    if (feed.size() > kMaxFeedBytes || signatureBase64.size() > kMaxSignatureBytes)
        return UpdateCheckResult::failed(UpdateCheckError::tooLarge);
    if (signatureBase64.trimmed().isEmpty())
        return UpdateCheckResult::failed(UpdateCheckError::missingSignature);
    // A key of the wrong length also ends as badSignature, since verify refuses it.
    if (!verify(feed, signatureBase64, publicKey))
        return UpdateCheckResult::failed(UpdateCheckError::badSignature);
    // Without this test an unreadable version of ours would make every comparison empty, and the
    // check would answer that there is nothing new.
    if (!versionNumbers(currentVersion))
        return UpdateCheckResult::failed(UpdateCheckError::badVersion);
    const std::optional<QList<Release>> releases = parse(feed);
    if (!releases)
        return UpdateCheckResult::failed(UpdateCheckError::unreadableFeed);
    const std::optional<Release> newer = newerRelease(*releases, currentVersion);
    if (!newer)
        return UpdateCheckResult::none();
    return UpdateCheckResult::found(newer->version, newer->page);
}
