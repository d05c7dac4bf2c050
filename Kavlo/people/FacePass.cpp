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

std::optional<QList<FaceRecord>> scanItem(const Item &item)
{
    if (const std::optional<QString> key = fileCacheKey(item.path)) {
        if (std::optional<QList<FaceRecord>> cached = FaceCache::shared().lookup(*key))
            return cached;
    }
    std::optional<QList<FaceRecord>> records = detect()(item.path, item.isRaw);
    if (!records)
        return std::nullopt;
    if (const std::optional<QString> key = fileCacheKey(item.path))
        FaceCache::shared().store(*key, *records);
    return records;
}

} // namespace FacePass
