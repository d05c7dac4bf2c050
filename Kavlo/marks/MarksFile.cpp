#include "marks/MarksFile.h"

#include "marks/JsonText.h"
#include "platform/files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Keys in ascending order of their code points (the order of their UTF-8 bytes).
template<typename Hash>
std::vector<std::pair<QByteArray, typename Hash::const_iterator>> sortedEntries(const Hash &hash)
{
    std::vector<std::pair<QByteArray, typename Hash::const_iterator>> entries;
    entries.reserve(size_t(hash.size()));
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        entries.emplace_back(it.key().toUtf8(), it);
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    return entries;
}

} // namespace

std::optional<MarksFile> MarksFile::load(const QString &folder)
{
    return load(folder, nullptr);
}

std::optional<MarksFile> MarksFile::load(const QString &folder, ReadState *current)
{
    const QString key = folderKey(folder);
    const Read read = readFile(key + QLatin1Char('/') + fileName());
    if (current)
        *current = read.state;
    switch (read.state) {
    case ReadState::ok:
        return read.file;
    case ReadState::damaged:
        return std::nullopt;
    case ReadState::unreadable:
        break;
    }
    return readFile(key + QLatin1Char('/') + formerFileName()).file;
}

MarksFile::Read MarksFile::readFile(const QString &path)
{
    Read result;
    QFile file;
    if (!FileNames::openForReading(file, path))
        return result;
    const qint64 size = file.size();
    if (size > maxBytes) {
        result.state = ReadState::damaged;
        return result;
    }
    const QByteArray bytes = file.read(maxBytes + 1);
    // A folder of that name, for one, opens but cannot be read.
    if (file.error() != QFileDevice::NoError)
        return result;
    result.state = ReadState::damaged;
    if (bytes.size() > maxBytes)
        return result;
    result.file = decode(bytes);
    if (!result.file)
        return result;
    if (result.file->cameraOffsets)
        result.file->cameraOffsets = validOffsets(*result.file->cameraOffsets);
    result.state = ReadState::ok;
    return result;
}

CameraOffsets MarksFile::validOffsets(const CameraOffsets &offsets)
{
    CameraOffsets valid;
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        if (std::isfinite(it.value()) && std::abs(it.value()) <= maxOffsetSeconds)
            valid.insert(it.key(), it.value());
    }
    return valid;
}

std::optional<MarksFile> MarksFile::decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const QJsonValue app = object.value(QLatin1String("app"));
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue marks = object.value(QLatin1String("marks"));
    const QJsonValue offsets = object.value(QLatin1String("cameraOffsets"));
    if (!app.isString() || !version.isDouble() || !marks.isObject())
        return std::nullopt;
    constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
    const qint64 versionNumber = version.toInteger(notWhole);
    if (versionNumber == notWhole)
        return std::nullopt;

    MarksFile file;
    file.app = app.toString();
    file.version = versionNumber;
    const QJsonObject records = marks.toObject();
    file.marks.reserve(records.size());
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        const std::optional<Marks> record = Marks::fromJson(it.value());
        if (!record)
            return std::nullopt;
        file.marks.insert(it.key(), *record);
    }
    if (!offsets.isUndefined() && !offsets.isNull()) {
        if (!offsets.isObject())
            return std::nullopt;
        CameraOffsets values;
        const QJsonObject entries = offsets.toObject();
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            if (!it.value().isDouble())
                return std::nullopt;
            values.insert(it.key(), it.value().toDouble());
        }
        file.cameraOffsets = values;
    }
    return file;
}

std::optional<QByteArray> MarksFile::encode() const
{
    QByteArray out;
    out.append("{\"app\":");
    JsonText::appendString(out, app);
    if (cameraOffsets && !cameraOffsets->isEmpty()) {
        out.append(",\"cameraOffsets\":{");
        bool first = true;
        for (const auto &[key, it] : sortedEntries(*cameraOffsets)) {
            if (!first)
                out.append(',');
            first = false;
            JsonText::appendString(out, it.key());
            out.append(':');
            if (!JsonText::appendNumber(out, it.value()))
                return std::nullopt;
        }
        out.append('}');
    }
    out.append(",\"marks\":{");
    bool first = true;
    for (const auto &[key, it] : sortedEntries(marks)) {
        if (!first)
            out.append(',');
        first = false;
        JsonText::appendString(out, it.key());
        out.append(':');
        if (!it.value().appendSorted(out))
            return std::nullopt;
    }
    out.append("},\"version\":");
    JsonText::appendInteger(out, version);
    out.append('}');
    return out;
}

QString MarksFile::folderKey(const QString &folder)
{
    return QDir::cleanPath(
        QDir::isAbsolutePath(folder) ? folder : QDir::current().absoluteFilePath(folder));
}

QString MarksFile::folderOf(const QString &file)
{
    const QString path = folderKey(file);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString MarksFile::fileKey(const QString &file)
{
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    const QStringView name = QStringView(file).mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot < name.size() - 1)
        return name.left(dot).toString().toLower();
    return name.toString().toLower();
}
