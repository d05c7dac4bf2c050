// update check: one check of a signed release feed, as the updater runs it.

#include "ProbeRegistry.h"

#include "platform/updates/FeedCheck.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QSslCertificate>

namespace {

// A value outside the three outcomes falls through the switch and gives a null string.
QString stateName(UpdateCheckResult::Outcome outcome)
{
    switch (outcome) {
    case UpdateCheckResult::Outcome::found:
        return QStringLiteral("found");
    case UpdateCheckResult::Outcome::none:
        return QStringLiteral("none");
    case UpdateCheckResult::Outcome::failed:
        return QStringLiteral("failed");
    }
    return QString();
}

// update check --feed URL --key BASE64 --version V [--ca PEM]:
// {"state": "off"|"found"|"none"|"failed", "version", "page", "error"}. An empty feed or key
// is "off", as in a build without them; --ca adds an authority beside the system's.
int updateCommand(const QStringList &arguments)
{
    const QString usage
        = QStringLiteral("usage: update check --feed URL --key BASE64 --version V [--ca PEM]");
    // value(0) yields an empty string for an empty list, so a bare "update" gets the usage text.
    // Only the presence of the options is tested here; an empty value passes and ends as "off"
    // below.
    if (arguments.value(0) != QLatin1String("check")
        || !arguments.contains(QStringLiteral("--feed"))
        || !arguments.contains(QStringLiteral("--key"))
        || !arguments.contains(QStringLiteral("--version")))
        return fail(usage, 2);

    FeedCheck::Request request;
    const QString feed = optionValue(arguments, QStringLiteral("--feed"));
    request.feed = QUrl(feed, QUrl::StrictMode);
    request.publicKey = optionValue(arguments, QStringLiteral("--key")).trimmed();
    request.currentVersion = optionValue(arguments, QStringLiteral("--version"));
    const QString ca = optionValue(arguments, QStringLiteral("--ca"));
    // fromPath returns an empty list for a path that is missing or holds no PEM certificate. This
    // comes before the "off" test, so a bad --ca fails even with an empty feed.
    if (!ca.isEmpty()) {
        request.extraAuthorities = QSslCertificate::fromPath(ca, QSsl::Pem);
        if (request.extraAuthorities.isEmpty())
            return fail(QStringLiteral("no certificate in %1").arg(ca));
    }

    // The three texts start empty so that every printed answer has the same keys, whatever the
    // state.
    QJsonObject result { { QStringLiteral("version"), QString() },
        { QStringLiteral("page"), QString() }, { QStringLiteral("error"), QString() } };
    // Tests the raw feed text, not the parsed URL: a malformed address is still handed to the
    // check instead of passing for "off". The key was trimmed, so one made of blanks counts as
    // empty.
    if (feed.isEmpty() || request.publicKey.isEmpty()) {
        result.insert(QStringLiteral("state"), QStringLiteral("off"));
        printJson(result);
        return 0;
    }

    FeedCheck check;
    QEventLoop loop;
    UpdateCheckResult outcome;
    QObject::connect(&check, &FeedCheck::finished, &loop, [&](const UpdateCheckResult &answer) {
        outcome = answer;
        loop.quit();
    });
    check.start(request);
    // Blocks until the handler has stored the answer and quit the loop, so the code below reads a
    // filled-in outcome.
    loop.exec();

    result.insert(QStringLiteral("state"), stateName(outcome.outcome));
    if (outcome.outcome == UpdateCheckResult::Outcome::found) {
        result.insert(QStringLiteral("version"), outcome.version);
        result.insert(QStringLiteral("page"), outcome.page.toString());
    } else if (outcome.outcome == UpdateCheckResult::Outcome::failed) {
        result.insert(QStringLiteral("error"), UpdateCheckResult::rawValue(outcome.error));
    }
    printJson(result);
    // A failed check also ends with status 0; callers tell it apart by "state".
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("update"),
    QStringLiteral("update check --feed URL --key BASE64 --version V [--ca PEM]"), &updateCommand);

} // namespace
