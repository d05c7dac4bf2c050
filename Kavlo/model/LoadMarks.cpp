#include "model/LoadMarks.h"

#include "marks/MarksStore.h"
#include "marks/XMPStore.h"

namespace LoadMarks {

QList<QPair<QString, FolderMarks>> loadFolderMarks(const QStringList &folders)
{
    QList<QPair<QString, FolderMarks>> result;
    result.reserve(folders.size());
    for (const QString &folder : folders) {
        const std::optional<MarksFile> file = MarksFile::load(folder);
        result.append({folder, file ? file->marks : FolderMarks()});
    }
    return result;
}

Marks marksFromXMP(const XMPMarkValues &values)
{
    Marks marks;
    if (values.colorClass >= 1)
        marks.c = values.colorClass;
    if (values.rating >= 1)
        marks.r = values.rating;
    if (values.tagged)
        marks.t = true;
    if ((values.rotation & 3) != 0)
        marks.o = values.rotation & 3;
    return marks;
}

std::optional<Marks> readPhotoMarks(const Input &input, bool usesXMP, FolderNameIndex *names)
{
    const auto fromSidecar = [&input, names]() -> std::optional<Marks> {
        const std::optional<XMPMarkValues> values
            = XMPStore::shared().readMarks(input.sidecar, names);
        if (!values)
            return std::nullopt;
        return marksFromXMP(*values);
    };
    if (usesXMP && input.hasXMP) {
        if (std::optional<Marks> marks = fromSidecar())
            return marks;
    }
    for (const QString &file : input.files) {
        if (std::optional<Marks> marks = MarksStore::readXattrWithLegacy(file))
            return marks;
    }
    if (input.hasXMP)
        return fromSidecar();
    return std::nullopt;
}

CameraOffsets loadCameraOffsets(const QStringList &folders)
{
    CameraOffsets offsets;
    for (const QString &folder : folders) {
        const std::optional<MarksFile> file = MarksFile::load(folder);
        if (!file || !file->cameraOffsets)
            continue;
        for (auto it = file->cameraOffsets->cbegin(); it != file->cameraOffsets->cend(); ++it)
            offsets.insert(it.key(), it.value());
    }
    return offsets;
}

} // namespace LoadMarks
