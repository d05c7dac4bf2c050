// libFuzzer target for the JPEG segment walk and the XMP reading: every input, taken as a JPEG
// and as an XMP document, must come back without a read out of bounds, a leak, a hang or a
// crash; every offset found must lie inside the input, and a document read must take a merge
// and be written out again.

#include "marks/IPTCData.h"
#include "marks/JPEGLayout.h"
#include "marks/XMPEditing.h"
#include "marks/XMPLabels.h"
#include "marks/XMPPacket.h"

#include <QBuffer>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

// The label names are not reached from here; the fuzzer is built without the settings they live
// in.
std::optional<QString> xmpLabelName(int)
{
    return std::nullopt;
}

std::optional<ColorClass> colorClassForLabel(const QString &)
{
    return std::nullopt;
}

namespace {

// Stops the run, naming the broken expectation.
#define check(condition) checkThat(condition, #condition)

void checkThat(bool condition, const char *what)
{
    if (condition)
        return;
    std::fputs("broken: ", stderr);
    std::fputs(what, stderr);
    std::fputs("\n", stderr);
    std::abort();
}

void walkJPEG(const QByteArray &bytes)
{
    const qint64 size = bytes.size();
    if (const std::optional<JPEGLayout> layout = scanJPEGSegments(bytes)) {
        check(layout->scanOffset >= 2 && layout->scanOffset + 2 <= size);
        check(layout->insertOffset >= 2 && layout->insertOffset <= layout->scanOffset);
        if (layout->xmpSegment) {
            check(layout->xmpSegment->start >= 2);
            check(
                layout->xmpSegment->start + 4 + xmpIdentifier().size() <= layout->xmpSegment->end);
            check(layout->xmpSegment->end <= layout->scanOffset);
            check(dataMatches(bytes, layout->xmpSegment->start + 4, xmpIdentifier()));
        }
        if (layout->app2Offset)
            check(*layout->app2Offset >= 2 && *layout->app2Offset < layout->scanOffset);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (const std::optional<QByteArray> packet = readJPEGXMP(buffer)) {
        check(packet->size() < bytes.size());
        check(bytes.contains(*packet));
    }
}

void readXMP(const QByteArray &bytes)
{
    const XMLDocument document = xmpDocument(bytes);
    check(document != nullptr);
    check(!xmpDescriptions(document.get()).isEmpty());
    IPTCData::fromXMP(document.get());

    IPTCData update;
    update.setText(IPTCKey::city, QStringLiteral("Lugo"));
    update.setText(IPTCKey::caption, QStringLiteral("Pie"));
    update.setText(IPTCKey::creator, QStringLiteral("Ana; Luis"));
    update.setList(IPTCKey::keywords, { QStringLiteral("uno") });
    update.setText(IPTCKey::email, QStringLiteral("a@b"));
    QSet<IPTCKey> keys;
    for (const IPTCKey key : IPTCKeys::allCases())
        keys.insert(key);
    check(update.mergeIntoXMP(keys, document.get()));
    const QByteArray text = serializeXMPRoot(document.get());
    check(!text.isEmpty());
    // What was written reads back.
    const XMLDocument again = xmpDocument(text);
    const IPTCData reread = IPTCData::fromXMP(again.get());
    check(reread.textValue(IPTCKey::city) == QLatin1String("Lugo"));
    check(reread.listValue(IPTCKey::keywords) == QStringList { QStringLiteral("uno") });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    walkJPEG(bytes);
    readXMP(bytes);
    return 0;
}
