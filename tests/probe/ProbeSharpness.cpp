// sharpness, eyesharp, overlay: the focus measures and the inspection overlay on real files.

#include "ProbeRegistry.h"

#include "focus/EyeSharpness.h"
#include "focus/FocusOverlay.h"
#include "focus/Sharpness.h"
#include "focus/SharpnessCache.h"
#include "marks/FileKinds.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// The long side asked for a file's whole picture: larger than any file, which gets its own size.
constexpr int kWholePicture = 1'000'000;

// Decides by the extension alone, without opening the file; suffix() takes what follows the last
// dot, so "a.b.cr2" is looked up as "cr2".
bool isRawPath(const QString &path)
{
    return FileKinds::kindOfExtension(QFileInfo(path).suffix()) == FileKinds::Kind::raw;
}

// Keeps a missing text in the output as an explicit null.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// sharpness [--cached] FILE...
int sharpnessCommand(const QStringList &arguments)
{
    // No option takes a value here, so a file name right after --cached still counts as a file.
    const QStringList files = positionalArguments(arguments, {});
    if (files.isEmpty())
        return fail(QStringLiteral("usage: sharpness [--cached] FILE..."), 2);
    const bool cached = hasFlag(arguments, QStringLiteral("--cached"));
    QJsonArray results;
    for (const QString &file : files) {
        const std::optional<QString> key = fileCacheKey(file);
        std::optional<SharpResult> result;
        bool fromCache = false;
        // A file without a key skips both the lookup and the store, but it is still measured.
        if (cached && key) {
            result = SharpnessCache::shared().lookup(*key);
            // Set only by a lookup that hit, so a result measured and stored in this pass is
            // printed with "cached" false.
            fromCache = result.has_value();
        }
        if (!result) {
            // Worked out once, so that the analysis image and the loader treat the file the same
            // way.
            const bool raw = isRawPath(file);
            result = Sharpness::measureImage(
                Sharpness::analysisImage(file, raw), Sharpness::fileLoader(file, raw));
            // Only a real result is stored; a failed measurement is tried afresh the next time.
            if (cached && key && result)
                SharpnessCache::shared().store(*key, *result);
        }
        // A file that could not be measured gets an entry with a null result and does not stop the
        // files after it.
        results.append(QJsonObject { { QStringLiteral("file"), file },
            { QStringLiteral("key"), orNull(key) }, { QStringLiteral("cached"), fromCache },
            { QStringLiteral("result"),
                result ? QJsonValue(result->toJson()) : QJsonValue(QJsonValue::Null) } });
    }
    // Saved once after the loop, not per file; without --cached the cache is neither read nor
    // written.
    if (cached)
        SharpnessCache::shared().save();
    printJson(QJsonObject { { QStringLiteral("results"), results } });
    return 0;
}

// eyesharp FILE --points "x,y x,y ..." --face-width W
int eyesharpCommand(const QStringList &arguments)
{
    // Both options must be named as taking a value, or their values would count as files and break
    // the check for exactly one.
    const QStringList files = positionalArguments(
        arguments, { QStringLiteral("--points"), QStringLiteral("--face-width") });
    bool widthOk = false;
    const double faceWidth
        = optionValue(arguments, QStringLiteral("--face-width")).toDouble(&widthOk);
    if (files.size() != 1 || !widthOk)
        return fail(QStringLiteral("usage: eyesharp FILE --points \"x,y ...\" --face-width W"), 2);
    QList<QPointF> points;
    for (const QString &pair : optionValue(arguments, QStringLiteral("--points"))
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char(','));
        bool xOk = false;
        bool yOk = false;
        const double x = parts.value(0).toDouble(&xOk);
        const double y = parts.value(1).toDouble(&yOk);
        // value() returns an empty string past the end, so "10" fails on y; the size test is what
        // catches "1,2,3", whose first two parts do parse.
        if (parts.size() != 2 || !xOk || !yOk)
            return fail(QStringLiteral("bad point: %1").arg(pair), 2);
        points.append(QPointF(x, y));
    }
    const QImage image
        = Sharpness::loadImage(kWholePicture, files.first(), isRawPath(files.first()));
    if (image.isNull())
        return fail(QStringLiteral("no image"));
    const std::optional<double> value = eyeRegionSharpness(image, points, faceWidth);
    printJson(QJsonObject {
        { QStringLiteral("value"), value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null) } });
    return 0;
}

// overlay FILE [--clipping] [--peaking] -o OUT.png
int overlayCommand(const QStringList &arguments)
{
    const QStringList files = positionalArguments(arguments, { QStringLiteral("-o") });
    const QString out = optionValue(arguments, QStringLiteral("-o"));
    if (files.size() != 1 || out.isEmpty())
        return fail(QStringLiteral("usage: overlay FILE [--clipping] [--peaking] -o OUT.png"), 2);
    const QImage image
        = Sharpness::loadImage(kWholePicture, files.first(), isRawPath(files.first()));
    if (image.isNull())
        return fail(QStringLiteral("no image"));
    const QImage overlay
        = focusPeakingOverlay(image, hasFlag(arguments, QStringLiteral("--clipping")),
            hasFlag(arguments, QStringLiteral("--peaking")));
    // No overlay is an answer and not a failure: it prints null with status 0 and writes no file.
    if (overlay.isNull()) {
        printJson(QJsonObject { { QStringLiteral("overlay"), QJsonValue(QJsonValue::Null) } });
        return 0;
    }
    // The format is named, so the output is PNG whatever extension the path has.
    if (!overlay.save(out, "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(out));
    printJson(QJsonObject { { QStringLiteral("width"), overlay.width() },
        { QStringLiteral("height"), overlay.height() } });
    return 0;
}

// As the calls are joined with &&, a registration that returns false keeps the later ones from
// running.
const bool registered = registerProbeCommand(QStringLiteral("sharpness"),
                            QStringLiteral("sharpness [--cached] FILE..."), &sharpnessCommand)
    && registerProbeCommand(QStringLiteral("eyesharp"),
        QStringLiteral("eyesharp FILE --points \"x,y ...\" --face-width W"), &eyesharpCommand)
    && registerProbeCommand(QStringLiteral("overlay"),
        QStringLiteral("overlay FILE [--clipping] [--peaking] -o OUT.png"), &overlayCommand);

} // namespace
