// libFuzzer target for the RAW structure scan and the JPEG stream walk: every input must come
// back without a read out of bounds, a hang or a crash, and every candidate must lie inside it.

#include "imaging/JpegStream.h"
#include "imaging/RawPreview.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto result = RawPreview::scan(bytes)) {
        for (const RawPreview::Candidate &candidate : result->candidates) {
            if (candidate.start < 0 || candidate.end > qint64(size)
                || candidate.start >= candidate.end)
                std::abort();
            if (const auto end = JpegStream::jpegEnd(bytes, candidate.start);
                end && *end > qint64(size))
                std::abort();
        }
        RawPreview::pick(420, result->candidates);
    }
    if (const auto found = JpegStream::searchJPEG(bytes)) {
        if (found->first < 0 || found->second > qint64(size) || found->first >= found->second)
            std::abort();
    }
    return 0;
}
