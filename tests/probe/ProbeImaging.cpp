// preview, thumbnail, rawscan, diskkind, histogram, cache: the image-loading core on real files.

#include "ProbeRegistry.h"

#include "imaging/DiskImageCache.h"
#include "imaging/DiskKind.h"
#include "imaging/HistogramData.h"
#include "imaging/ImagePipeline.h"
#include "imaging/RawPreview.h"
#include "platform/disk/DiskSeeks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Writes the decoded image if a path is given and prints its label and size. The caller's own
// fields come in through extra, which is taken by value so they can be completed here; label,
// width and height replace fields of the same name.
int saveAndReport(const DecodedImage &decoded, const QString &out, QJsonObject extra = {})
{
    // Checked first, so a failed load is reported as such and no output file is created for it.
    if (decoded.image.isNull())
        return fail(QStringLiteral("no image"));
    // An empty path skips the saving and only reports. The format is named explicitly, so Qt does
    // not derive it from the extension of the path.
    if (!out.isEmpty() && !decoded.image.save(out, "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(out));
    extra.insert(QStringLiteral("label"), decoded.label);
    extra.insert(QStringLiteral("width"), decoded.image.width());
    extra.insert(QStringLiteral("height"), decoded.image.height());
    printJson(extra);
    return 0;
}

// preview FILE [--raw] --target N -o OUT.png
int previewCommand(const QStringList &arguments)
{
    // The values after --target and -o must not count as files. --raw is not listed because it
    // stands alone.
    const QStringList files
        = positionalArguments(arguments, { QStringLiteral("--target"), QStringLiteral("-o") });
    if (files.size() != 1)
        return fail(QStringLiteral("usage: preview FILE [--raw] --target N -o OUT.png"), 2);
    // The default of 2560 is the same size that the histogram command loads, so both commands look
    // at the same preview unless --target is given.
    const int target
        = optionValue(arguments, QStringLiteral("--target"), QStringLiteral("2560")).toInt();
    // The load result goes on unchecked, as saveAndReport() handles the null image.
    return saveAndReport(ImagePipeline::loadImage(
                             files.first(), hasFlag(arguments, QStringLiteral("--raw")), target),
        optionValue(arguments, QStringLiteral("-o")));
}

// thumbnail FILE [--raw] -o OUT.png
int thumbnailCommand(const QStringList &arguments)
{
    const QStringList files = positionalArguments(arguments, { QStringLiteral("-o") });
    if (files.size() != 1)
        return fail(QStringLiteral("usage: thumbnail FILE [--raw] -o OUT.png"), 2);
    // The result carries the image and whether it came from the disk, which is printed as
    // "cached". Running the command twice on one file can therefore show whether the second run
    // was served from there.
    const ImagePipeline::ThumbResult result
        = ImagePipeline::thumbWork(files.first(), hasFlag(arguments, QStringLiteral("--raw")));
    return saveAndReport(result.decoded, optionValue(arguments, QStringLiteral("-o")),
        { { QStringLiteral("cached"), result.fromDisk } });
}

// rawscan FILE
int rawscanCommand(const QStringList &arguments)
{
    // The command knows no options, so the arguments are counted directly and any extra word gets
    // the usage text.
    if (arguments.size() != 1)
        return fail(QStringLiteral("usage: rawscan FILE"), 2);
    QFile file(arguments.first());
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(arguments.first()));
    // Mapping lets the scan look at a large raw file without reading all of it into memory. The
    // mapping belongs to file, which must stay open as long as bytes is in use.
    const uchar *mapped = file.map(0, file.size());
    // If the mapping fails, the file is read in full. The array needs a name of its own because
    // bytes only points into it; a temporary would be gone before the scan.
    const QByteArray copy = mapped ? QByteArray() : file.readAll();
    // Both ways end in the same kind of view over the whole file, so the code below need not know
    // which one was taken.
    const QByteArrayView bytes = mapped
        ? QByteArrayView(reinterpret_cast<const char *>(mapped), file.size())
        : QByteArrayView(copy);
    // Without a scan result the output still has an empty "candidates" array and a null
    // "orientation", and the separate search further down still runs.
    const auto result = RawPreview::scan(bytes);
    QJsonArray candidates;
    if (result) {
        for (const RawPreview::Candidate &candidate : result->candidates) {
            QJsonObject entry { { QStringLiteral("start"), candidate.start },
                { QStringLiteral("end"), candidate.end },
                { QStringLiteral("width"), candidate.width },
                { QStringLiteral("height"), candidate.height },
                { QStringLiteral("hasKnownEnd"), candidate.hasKnownEnd } };
            // The key is left out for a candidate without its own orientation, unlike the
            // "orientation" of the whole file, which is present as null.
            if (candidate.exifOrientation)
                entry.insert(QStringLiteral("exifOrientation"), *candidate.exifOrientation);
            candidates.append(entry);
        }
    }
    QJsonObject out { { QStringLiteral("candidates"), candidates } };
    out.insert(QStringLiteral("orientation"),
        result && result->orientation ? QJsonValue(*result->orientation)
                                      : QJsonValue(QJsonValue::Null));
    // This search gets the same bytes but does not use the scan result, so the output allows the
    // two to be compared. "search" is missing when nothing is found.
    if (const auto searched = ImagePipeline::searchJPEG(bytes)) {
        out.insert(QStringLiteral("search"),
            QJsonObject { { QStringLiteral("start"), searched->first },
                { QStringLiteral("end"), searched->second } });
    }
    printJson(out);
    return 0;
}

// diskkind PATH
int diskkindCommand(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(QStringLiteral("usage: diskkind PATH"), 2);
    // "kind" is what the loader takes the disk for: the device's flag ("flag") as a measure of
    // its random reads corrects it ("seekBound", "randomReadMs"; null when nothing could be
    // measured).
    const QString path = arguments.first();
    const DiskKind flag = DiskKinds::detect(path);
    std::optional<DiskSeeks::Measure> measure;
    // A network disk is not measured. Then seekBound and randomReadMs are null, randomReads is 0,
    // and the kind is decided from the flag alone.
    if (flag != DiskKind::network) {
        // The measurement needs a file to read from. When none is found, measure stays empty just
        // as for a network disk.
        if (const std::optional<QString> file = DiskSeeks::probeFile(path))
            measure = DiskSeeks::measureFile(*file);
    }
    // Keeps "not measured" apart from "measured and not bound by seeks"; a plain bool would make
    // both false.
    const std::optional<bool> seekBound
        = measure ? std::optional<bool>(measure->seekBound) : std::nullopt;
    QJsonObject out { { QStringLiteral("kind"),
        DiskKinds::rawValue(DiskKinds::measuredKind(flag, seekBound)) } };
    const auto device = DiskKinds::deviceName(path);
    out.insert(
        QStringLiteral("device"), device ? QJsonValue(*device) : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("flag"), DiskKinds::rawValue(flag));
    out.insert(QStringLiteral("seekBound"),
        seekBound ? QJsonValue(*seekBound) : QJsonValue(QJsonValue::Null));
    // Rounds to three decimals by scaling up and down: 8.12345 becomes 8123.45, then 8123, and is
    // printed as 8.123.
    out.insert(QStringLiteral("randomReadMs"),
        measure ? QJsonValue(qRound(measure->medianMs * 1000) / 1000.0)
                : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("randomReads"), measure ? measure->reads : 0);
    printJson(out);
    return 0;
}

// Copies the values to a JSON array in their order. JSON numbers are doubles in Qt, so each float
// is widened without loss; 0.1f is therefore printed with more digits than 0.1.
QJsonArray floats(const QList<float> &values)
{
    QJsonArray array;
    for (const float value : values)
        array.append(double(value));
    return array;
}

// histogram FILE: of the screen preview of the file, as the zoom view computes it.
int histogramCommand(const QStringList &arguments)
{
    const QStringList files = positionalArguments(arguments, {});
    if (files.size() != 1)
        return fail(QStringLiteral("usage: histogram FILE [--raw]"), 2);
    // The image is loaded through the same function as in the preview command, so --raw has the
    // same effect in both.
    const DecodedImage decoded = ImagePipeline::loadImage(
        files.first(), hasFlag(arguments, QStringLiteral("--raw")), 2560);
    // The load is not checked separately; missing data is what leads to the message about no
    // image.
    const auto data = HistogramData::compute(decoded.image);
    if (!data)
        return fail(QStringLiteral("no image"));
    printJson(QJsonObject { { QStringLiteral("r"), floats(data->r) },
        { QStringLiteral("g"), floats(data->g) }, { QStringLiteral("b"), floats(data->b) },
        { QStringLiteral("lum"), floats(data->lum) },
        { QStringLiteral("clipLow"), double(data->clipLow) },
        { QStringLiteral("clipHigh"), double(data->clipHigh) } });
    return 0;
}

// cache prune DAYS | cache size | cache clear
int cacheCommand(const QStringList &arguments)
{
    // value(0) gives an empty string when there are no arguments, so a bare "cache" reaches the
    // usage text and does not read past the end of the list.
    const QString action = arguments.value(0);
    DiskImageCache &thumbs = DiskImageCache::thumbs();
    DiskImageCache &previews = DiskImageCache::previews();
    // The count belongs to the condition: "prune" without a number fails it, matches neither
    // "clear" nor "size" and so ends in the usage text.
    if (action == QLatin1String("prune") && arguments.size() == 2) {
        bool ok = false;
        const int days = arguments.at(1).toInt(&ok);
        // The number is checked before either cache is touched, so a typing error leaves both as
        // they were.
        if (!ok)
            return fail(QStringLiteral("not a number of days: %1").arg(arguments.at(1)), 2);
        thumbs.prune(days);
        previews.prune(days);
    } else if (action == QLatin1String("clear")) {
        thumbs.clear();
        previews.clear();
    } else if (action != QLatin1String("size")) {
        // "size" has no branch of its own. It is the one action that passes all conditions without
        // changing anything and goes straight to the report.
        return fail(QStringLiteral("usage: cache prune DAYS | cache size | cache clear"), 2);
    }
    // The sizes are queried after the action, so prune and clear report what is left.
    printJson(QJsonObject { { QStringLiteral("thumbs"), thumbs.totalSize() },
        { QStringLiteral("previews"), previews.totalSize() },
        { QStringLiteral("thumbsDir"), thumbs.dir() },
        { QStringLiteral("previewsDir"), previews.dir() } });
    return 0;
}

// Registration happens while this constant is initialised. Each call runs only if those before it
// returned true, so the order here decides which commands would be lacking after a failure.
const bool registered
    = registerProbeCommand(QStringLiteral("preview"),
          QStringLiteral("preview FILE [--raw] --target N -o OUT.png"), &previewCommand)
    && registerProbeCommand(QStringLiteral("thumbnail"),
        QStringLiteral("thumbnail FILE [--raw] -o OUT.png"), &thumbnailCommand)
    && registerProbeCommand(
        QStringLiteral("rawscan"), QStringLiteral("rawscan FILE"), &rawscanCommand)
    && registerProbeCommand(
        QStringLiteral("diskkind"), QStringLiteral("diskkind PATH"), &diskkindCommand)
    && registerProbeCommand(
        QStringLiteral("histogram"), QStringLiteral("histogram FILE [--raw]"), &histogramCommand)
    && registerProbeCommand(
        QStringLiteral("cache"), QStringLiteral("cache prune DAYS | size | clear"), &cacheCommand);

} // namespace
