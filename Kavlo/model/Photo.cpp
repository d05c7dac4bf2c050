/*
 * Keeps the live state of one photo and translates it to and from its stored marks. A scan's item
 * supplies the paths and file facts, applyMarks() loads a record into the fields, and marks() and
 * xmpValues() read them back out as a compact record and as sidecar values. Setters other than
 * those for metadata go through assignNotifying, so their signals follow only a real change. The
 * summary as read is kept apart from the one shown, and refreshIPTCSummary() starts from it when
 * the editable texts change.
 */
#include "model/Photo.h"

#include "marks/FileNamedSidecars.h"
#include "marks/IPTCData.h"
#include "marks/MarksFile.h"
#include "marks/Orientation.h"
#include "model/Notify.h"
#include "model/ScannedItem.h"
#include "platform/files/FileNames.h"
#include "platform/files/FolderNameIndex.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

#include <array>
#include <cstring>

#include <sys/stat.h>

namespace {

// lstat does not follow links, so a link whose target is gone still counts as present. Any failure
// counts as absent, even one caused by missing permissions.
bool entryExists(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(FileNames::encode(path).constData(), &status) == 0;
}

// Works on the text alone: "a.jpg" gives ".", "/a.jpg" gives "/" and "/x/a.jpg" gives "/x".
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// The folder part of a clean absolute path is clean already, and a scan's paths are so.
QString cleanFolderOf(const QString &path)
{
    const QString folder = folderOf(path);
    return MarksFile::isFolderOf(folder, path) ? folder : QDir::cleanPath(folder);
}

// A random identifier (version 4). From the application's generator, seeded once by the system:
// the system's own source is asked for every identifier by QUuid::createUuid, which took most
// of the time of making the photos of a large folder on a virtual machine.
QUuid randomID()
{
    std::array<quint32, 4> words {};
    QRandomGenerator::global()->fillRange(words.data(), qsizetype(words.size()));
    std::array<char, 16> bytes {};
    std::memcpy(bytes.data(), words.data(), bytes.size());
    // The fixed bits of a version 4 identifier: the high half of byte 6 becomes 4 and the top two
    // bits of byte 8 become 10, so 0xAB turns into 0x4B and 0xFF into 0xBF.
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

// The name is what follows the last slash; without a slash, lastIndexOf gives -1 and mid(0) takes
// the whole path.
Photo::Photo(const ScannedItem &item, QObject *parent)
    : QObject(parent)
    , m_id(randomID())
    , m_url(item.url)
    , m_previewURL(item.previewURL)
    , m_previewIsRaw(item.previewIsRaw)
    , m_sidecarURL(item.sidecarURL)
    , m_sidecarShared(item.sidecarShared)
    , m_caseTwin(item.caseTwin)
    , m_files(item.files)
    , m_name(item.url.mid(item.url.lastIndexOf(QLatin1Char('/')) + 1))
    , m_badge(item.badge)
    , m_dirPath(cleanFolderOf(item.url))
    , m_fileCreated(item.created)
    , m_fileModified(item.modified)
    , m_fileSize(item.size)
{ }

QString Photo::marksKey() const
{
    // A twin is keyed by its exact spelling, so IMG_1.JPG and img_1.jpg, both flagged as twins,
    // keep separate keys.
    return m_caseTwin ? m_name : MarksFile::fileKey(m_url);
}

std::shared_ptr<Photo> Photo::make(const ScannedItem &item)
{
    // No parent is given: a QObject parent would delete a photo that the shared pointer also owns.
    return std::make_shared<Photo>(item);
}

// Lists each folder once, in order of first appearance. The list must hold no null pointers.
QStringList Photo::marksFolders(const QList<std::shared_ptr<Photo>> &photos)
{
    QStringList folders;
    QSet<QString> seen;
    QString previous;
    for (const std::shared_ptr<Photo> &photo : photos) {
        // Photos come folder by folder.
        if (!previous.isEmpty() && MarksFile::isFolderOf(previous, photo->url()))
            continue;
        previous = MarksFile::folderOf(photo->url());
        // The shortcut above only compares with the last folder; the set catches a return to an
        // earlier one, so photos from A, A, B, A give A, B.
        if (!seen.contains(previous)) {
            seen.insert(previous);
            folders.append(previous);
        }
    }
    return folders;
}

QStringList Photo::allFiles() const
{
    QStringList result;
    // Checked against the disk at each call, so a file that has gone since the scan is left out.
    for (const QString &file : m_files) {
        if (entryExists(file))
            result.append(file);
    }
    // A shared sidecar is not this photo's alone, so it is not listed among its files.
    if (!m_sidecarShared) {
        if (const std::optional<QString> sidecar = FolderNameIndex::findOnce(m_sidecarURL))
            result.append(*sidecar);
    }
    // The sidecars other tools name after each file ("IMG_1.CR2.xmp") are the photo's too; a
    // photo named like another but for letter case cannot tell its own from the other's.
    if (!m_caseTwin)
        result += FileNamedSidecars::existing(m_files, m_sidecarURL);
    return result;
}

std::optional<QString> Photo::existingPathIgnoringCase(const QString &path)
{
    return FolderNameIndex::findOnce(path);
}

// Leaves out whatever is at its default, so an unmarked photo gives an empty record. The rotation
// is reduced to 0..3 by its low two bits: 5 becomes 1, -1 becomes 3, and 4 is left out.
Marks Photo::marks() const
{
    Marks marks;
    if (m_colorClass != ColorClass::none)
        marks.c = ColorClasses::rawValue(m_colorClass);
    if (m_rating >= 1)
        marks.r = m_rating;
    if (m_tagged)
        marks.t = true;
    if ((m_rotation & 3) != 0)
        marks.o = m_rotation & 3;
    if (m_crop && !Marks::isIdentityCrop(*m_crop))
        marks.k = m_crop;
    return marks;
}

XMPMarkValues Photo::xmpValues() const
{
    XMPMarkValues values;
    values.colorClass = ColorClasses::rawValue(m_colorClass);
    values.rating = m_rating;
    values.tagged = m_tagged;
    values.rotation = m_rotation;
    // The image's own orientation is known only once its metadata is read. Until then none is
    // given, rather than 1 turned by the rotation: that would be wrong for every photo whose
    // file says it is turned, and the sidecar writer leaves an orientation it is not given as
    // the sidecar has it.
    if (m_meta)
        values.orientation = composeOrientation(int(m_meta->orientation), m_rotation);
    return values;
}

// Replaces all the marks rather than merging: an absent entry resets its field, and an unknown
// colour number becomes none. The fields change one after another, so a slot run by an early
// signal still sees the old values of the later ones.
void Photo::applyMarks(const Marks &marks)
{
    setColorClass(
        marks.c ? ColorClasses::fromRaw(*marks.c).value_or(ColorClass::none) : ColorClass::none);
    setRating(marks.r ? int(*marks.r) : 0);
    setTagged(marks.t.value_or(false));
    setRotation(marks.o ? int(*marks.o) : 0);
    setCrop(marks.k);
}

std::optional<QSize> Photo::orientedSize() const
{
    if (!m_meta || m_meta->width * m_meta->height <= 0)
        return std::nullopt;
    qint64 width = m_meta->width;
    qint64 height = m_meta->height;
    // Orientations 5 to 8 include a quarter turn. A 6000 x 4000 image with orientation 6 becomes
    // 4000 x 6000, and a rotation of 1 swaps it back to 6000 x 4000.
    if (m_meta->orientation >= 5)
        std::swap(width, height);
    // A negative odd count leaves the size as it is: its remainder is -1.
    if (m_rotation % 2 == 1)
        std::swap(width, height);
    return QSize(int(width), int(height));
}

void Photo::setUrl(const QString &url)
{
    // Changes this path alone: the name, the file list and the preview path have setters of their
    // own.
    assignNotifying(*this, m_url, url, &Photo::urlChanged);
}

void Photo::setPreviewURL(const QString &previewURL)
{
    assignNotifying(*this, m_previewURL, previewURL, &Photo::previewURLChanged);
}

void Photo::setSidecarURL(const QString &sidecarURL)
{
    assignNotifying(*this, m_sidecarURL, sidecarURL, &Photo::sidecarURLChanged);
}

void Photo::setFiles(const QStringList &files)
{
    assignNotifying(*this, m_files, files, &Photo::filesChanged);
}

void Photo::setName(const QString &name)
{
    assignNotifying(*this, m_name, name, &Photo::nameChanged);
}

void Photo::setColorClass(ColorClass colorClass)
{
    assignNotifying(*this, m_colorClass, colorClass, &Photo::colorClassChanged);
}

void Photo::setRating(int rating)
{
    assignNotifying(*this, m_rating, rating, &Photo::ratingChanged);
}

void Photo::setTagged(bool tagged)
{
    assignNotifying(*this, m_tagged, tagged, &Photo::taggedChanged);
}

void Photo::setRotation(int rotation)
{
    assignNotifying(*this, m_rotation, rotation, &Photo::rotationChanged);
}

void Photo::setNew(bool isNew)
{
    assignNotifying(*this, m_isNew, isNew, &Photo::newChanged);
}

void Photo::setCrop(const std::optional<CropSpec> &crop)
{
    assignNotifying(*this, m_crop, crop, &Photo::cropChanged);
}

// The first call moves the current summary into m_rawMetaApart, and later calls leave that copy
// alone. `meta` must not refer to m_meta itself, which is moved from before `meta` is read.
void Photo::setMeta(const std::optional<PhotoMeta> &meta)
{
    // The summary as read stays what it was.
    if (!m_rawMetaApart)
        m_rawMetaApart = std::make_unique<std::optional<PhotoMeta>>(std::move(m_meta));
    // PhotoMeta has no equality: every write notifies.
    m_meta = meta;
    Q_EMIT metaChanged();
}

void Photo::setRawMeta(const std::optional<PhotoMeta> &meta)
{
    // The pointer is set even when `meta` is empty, which stops a later setMeta() from saving the
    // shown summary over it. The shown summary does not change, so nothing is emitted.
    m_rawMetaApart = std::make_unique<std::optional<PhotoMeta>>(meta);
}

void Photo::setTimeOffset(double seconds)
{
    assignNotifying(*this, m_timeOffset, seconds, &Photo::timeOffsetChanged);
}

void Photo::setSharpness(const std::optional<double> &sharpness)
{
    assignNotifying(*this, m_sharpness, sharpness, &Photo::sharpnessChanged);
}

void Photo::setFaceSharpness(const std::optional<double> &sharpness)
{
    assignNotifying(*this, m_faceSharpness, sharpness, &Photo::faceSharpnessChanged);
}

void Photo::setBurstSharpest(const std::optional<double> &score)
{
    // Shares its signal with setSharpness(), so a listener to sharpnessChanged hears of either
    // value.
    assignNotifying(*this, m_burstSharpest, score, &Photo::sharpnessChanged);
}

void Photo::setEyesClosed(bool closed)
{
    assignNotifying(*this, m_eyesClosed, closed, &Photo::eyesClosedChanged);
}

void Photo::setEyeOpen(const std::optional<double> &score)
{
    assignNotifying(*this, m_eyeOpen, score, &Photo::eyeOpenChanged);
}

void Photo::setFocusPoint(const std::optional<QPointF> &point)
{
    assignNotifying(*this, m_focusPoint, point, &Photo::focusPointChanged);
}

void Photo::setBurstID(const std::optional<int> &burst)
{
    assignNotifying(*this, m_burstID, burst, &Photo::burstIDChanged);
}

void Photo::setBurstIndex(int index)
{
    assignNotifying(*this, m_burstIndex, index, &Photo::burstIndexChanged);
}

void Photo::setBurstCount(int count)
{
    assignNotifying(*this, m_burstCount, count, &Photo::burstCountChanged);
}

void Photo::setBurstBest(bool best)
{
    // Written before the signal, so listeners find both flags up to date. It is overwritten even
    // when the best flag stays the same and nothing is emitted.
    m_isBurstKept = best;
    assignNotifying(*this, m_isBurstBest, best, &Photo::burstBestChanged);
}

void Photo::setTasteScore(const std::optional<int> &score)
{
    assignNotifying(*this, m_tasteScore, score, &Photo::tasteScoreChanged);
}

void Photo::refreshIPTCSummary(const IPTCData &iptc)
{
    // Prefers the summary as read, because applyMeta() is handed the time offset again at the end.
    // With no summary at all it starts from an empty one.
    PhotoMeta meta = rawMeta() ? *rawMeta() : m_meta ? *m_meta : PhotoMeta();
    const auto text = [&iptc](IPTCKey key) -> std::optional<QString> {
        if (!iptc.hasValue(key))
            return std::nullopt;
        return iptc.textValue(key);
    };
    // From here to the country, an empty IPTC field clears the summary's, so a deleted caption
    // disappears.
    meta.title = text(IPTCKey::title);
    meta.headline = text(IPTCKey::headline);
    meta.caption = text(IPTCKey::caption);
    meta.keywords = iptc.listValue(IPTCKey::keywords);
    meta.persons = iptc.listValue(IPTCKey::persons);
    meta.event = text(IPTCKey::event);
    meta.city = text(IPTCKey::city);
    meta.country = text(IPTCKey::country);
    if (const std::optional<QString> artist = text(IPTCKey::creator))
        meta.artist = artist;
    if (const std::optional<QString> copyright = text(IPTCKey::copyright))
        meta.copyright = copyright;
    applyMeta(meta, m_timeOffset);
}
