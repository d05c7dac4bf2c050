#include "people/FacePass.h"

#include "focus/SharpnessCache.h"
#include "people/FaceCache.h"
#include "people/FaceDetection.h"

#include <mutex>

namespace FacePass {

namespace {

std::mutex detectLock;
Detect installedDetect;

} // namespace

int workerCount(int processors, bool rotational)
{
    if (rotational)
        return 1;
    if (processors > 11)
        return 4;
    if (processors < 6)
        return 2;
    return processors / 3;
}

Detect detect()
{
    std::lock_guard lock(detectLock);
    if (installedDetect)
        return installedDetect;
    return &FaceDetection::detectFaces;
}

void setDetectForTesting(Detect detect)
{
    std::lock_guard lock(detectLock);
    installedDetect = std::move(detect);
}

Loaded load(const Item &item)
{
    Loaded loaded;
    loaded.key = fileCacheKey(item.path);
    if (loaded.key) {
        loaded.cached = FaceCache::shared().lookup(*loaded.key);
        if (loaded.cached)
            return loaded;
    }
    bool installed = false;
    {
        std::lock_guard lock(detectLock);
        installed = bool(installedDetect);
    }
    if (!installed && FaceDetection::available())
        loaded.image = FaceDetection::analysisImage(item.path, item.isRaw);
    return loaded;
}

std::optional<QList<FaceRecord>> finish(
    const Item &item, Loaded loaded, const FaceDetection::Stop &stop)
{
    if (loaded.cached)
        return loaded.cached;
    std::optional<QList<FaceRecord>> records = loaded.image
        ? FaceDetection::facesIn(*loaded.image, stop)
        : detect()(item.path, item.isRaw);
    if (!records)
        return std::nullopt;
    // Stored under the key taken just before the image was read, not one asked for after the
    // analysis: a file rewritten while it was analysed would otherwise keep its older content's
    // faces under its new key. A file without a key then is analysed again at the next pass.
    if (loaded.key)
        FaceCache::shared().store(*loaded.key, *records);
    return records;
}

std::optional<QList<FaceRecord>> scanItem(const Item &item)
{
    return finish(item, load(item));
}

} // namespace FacePass
