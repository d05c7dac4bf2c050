#include "model/LoadMarks.h"

#include "marks/MarksStore.h"
#include "marks/XMPStore.h"

#include <QDateTime>
#include <QFileInfo>

namespace LoadMarks {

QList<QPair<QString, FolderMarks>> loadFolderMarks(const QStringList &folders)
{
    QList<QPair<QString, FolderMarks>> result;
    result.reserve(folders.size());
    for (const QString &folder : folders) {
        const std::optional<MarksFile> file = MarksFile::load(folder);
        result.append({ folder, file ? file->marks : FolderMarks() });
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
    const auto fromAttributes = [&input]() -> std::optional<Marks> {
        for (const QString &file : input.files) {
            if (std::optional<Marks> marks = MarksStore::readXattrWithLegacy(file))
                return marks;
        }
        return std::nullopt;
    };
    // With marks kept in sidecars the sidecar is read before the attribute, for a load and for
    // a file that arrives in the open folder alike: Kavlo writes both together, so they differ
    // only when another program edited the sidecar, and that edit is the newer one. A sidecar
    // carries no crop, which lives only in the attribute, so the attribute's crop is kept.
    //
    // Marks stored in folder-file mode after the sidecar was last written reached the
    // attributes only (their stamp says so): those are the newer ones.
    if (usesXMP && input.hasXMP) {
        const std::optional<MarksStore::Stamp> stamp = MarksStore::readStamp(input.files);
        if (stamp && stamp->storage == MarksStorage::folderFile) {
            const std::optional<QString> sidecar = XMPStore::existingSidecar(input.sidecar, names);
            const QFileInfo info(sidecar.value_or(QString()));
            if (!sidecar || stamp->at > info.lastModified().toMSecsSinceEpoch())
                return fromAttributes().value_or(Marks());
        }
        if (std::optional<Marks> marks = fromSidecar()) {
            if (const std::optional<Marks> stored = fromAttributes())
                marks->k = stored->k;
            return marks;
        }
    }
    if (std::optional<Marks> marks = fromAttributes())
        return marks;
    if (input.hasXMP)
        return fromSidecar();
    return std::nullopt;
}

FolderFiles loadFolderFiles(const QStringList &folders, const QSet<QString> &tidy)
{
    FolderFiles files;
    files.records.reserve(folders.size());
    for (const QString &folder : folders) {
        std::optional<MarksFile> file = tidy.contains(MarksFile::folderKey(folder))
            ? MarksFile::loadReadOnly(folder)
            : MarksFile::load(folder);
        if (file && file->cameraOffsets) {
            for (auto it = file->cameraOffsets->cbegin(); it != file->cameraOffsets->cend(); ++it)
                files.offsets.insert(it.key(), it.value());
        }
        files.records.append({ folder, file ? std::move(file->marks) : FolderMarks() });
    }
    return files;
}

} // namespace LoadMarks
