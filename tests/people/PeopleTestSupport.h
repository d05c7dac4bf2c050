#pragma once

#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "people/FaceRecord.h"
#include "platform/vision/FeaturePrint.h"

#include <QImage>
#include <QString>

#include <cmath>
#include <memory>

namespace PeopleTest {

inline std::shared_ptr<Photo> photoAt(const QString &path)
{
    ScannedItem item;
    item.url = path;
    item.previewURL = path;
    item.files = { path };
    return std::make_shared<Photo>(item);
}

// A face print pointing along axis `axis`, turned towards axis `axis + 1` by `angle` radians:
// two such prints of one axis are `angle` apart.
inline FeaturePrint facePrint(int axis, double angle = 0)
{
    FeaturePrint print;
    print.kind = FeaturePrint::Kind::face;
    print.elements.assign(FeaturePrint::faceElements, 0.f);
    print.elements[size_t(axis)] = float(std::cos(angle));
    print.elements[size_t(axis + 1)] = float(std::sin(angle));
    return print;
}

inline FaceRecord recordWith(const FeaturePrint &print, double x = 0.1)
{
    return { x, 0.2, 0.1, 0.1, print.archive(), QByteArray("jpeg") };
}

} // namespace PeopleTest
