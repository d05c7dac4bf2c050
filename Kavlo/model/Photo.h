#pragma once

#include "marks/ColorClass.h"
#include "marks/CropSpec.h"
#include "marks/Marks.h"
#include "marks/XMPMarkValues.h"
#include "model/Facet.h"
#include "model/FacetValue.h"
#include "model/PhotoMeta.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>

struct IPTCData;
struct ScannedItem;

// One photo of the open folder or of search results: one thumbnail, one set of marks. A RAW file
// and its JPEG are one photo with two files. Photos are shared (std::shared_ptr) between the
// state's lists and the views, live on the main thread only and are never touched by background
// work. A photo is the same photo only as the same object; lists refer to photos by id().
//
// Observable properties have a getter, a setter and a ...Changed signal; a setter notifies only
// when the value changes, except setMeta(), which always notifies. The other properties are
// plain working fields or fixed at creation.
class Photo final : public QObject
{
    Q_OBJECT

public:
    // The photo of one scanned item. Touches no file: marks, metadata and analyses are filled in
    // afterwards.
    explicit Photo(const ScannedItem &item, QObject *parent = nullptr);
    static std::shared_ptr<Photo> make(const ScannedItem &item);
    // The folders whose marks files hold the photos' records (MarksFile::folderOf of each url),
    // each once, in the order of their first photo.
    static QStringList marksFolders(const QList<std::shared_ptr<Photo>> &photos);

    // Fixed at creation.
    const QUuid &id() const { return m_id; }
    bool previewIsRaw() const { return m_previewIsRaw; }
    const QString &badge() const { return m_badge; }
    // The folder that held the photo when it was made (standardized).
    const QString &dirPath() const { return m_dirPath; }
    const std::optional<QDateTime> &fileCreated() const { return m_fileCreated; }
    const std::optional<QDateTime> &fileModified() const { return m_fileModified; }
    qint64 fileSize() const { return m_fileSize; }

    // Files; a rename changes them together.
    const QString &url() const { return m_url; }
    void setUrl(const QString &url);
    const QString &previewURL() const { return m_previewURL; }
    void setPreviewURL(const QString &previewURL);
    const QString &sidecarURL() const { return m_sidecarURL; }
    void setSidecarURL(const QString &sidecarURL);
    const QStringList &files() const { return m_files; }
    void setFiles(const QStringList &files);
    const QString &name() const { return m_name; }
    void setName(const QString &name);
    // Another photo of the folder (a video and a still of one base name) has the same sidecar.
    bool sidecarShared() const { return m_sidecarShared; }
    void setSidecarShared(bool shared) { m_sidecarShared = shared; }
    // The key of the photo's record in its folder's marks file: the base name of url() without
    // letter case, which joins the files of a pair; the file's own name when another photo of the
    // folder is named like it but for letter case, so that each keeps marks of its own.
    QString marksKey() const;

    // What a file operation moves or trashes with the photo: the files of files() that exist now,
    // in order, the sidecar when it exists (found in any letter case) and is not shared with
    // another photo (sidecarShared()), then those named after its files (FileNamedSidecars). An
    // operation that copies may add a shared sidecar itself. Reads the file system on the caller.
    QStringList allFiles() const;
    // The entry of `path`'s folder whose name equals `path`'s without regard to letter case (the
    // exact name first); nothing when there is none. Reads the folder on the calling thread.
    static std::optional<QString> existingPathIgnoringCase(const QString &path);

    // Working fields of other features.
    const std::optional<QString> &searchCache() const { return m_searchCache; }
    void setSearchCache(const std::optional<QString> &cache) { m_searchCache = cache; }
    const QSet<QUuid> &personIDs() const { return m_personIDs; }
    void setPersonIDs(const QSet<QUuid> &ids) { m_personIDs = ids; }
    bool offline() const { return m_offline; }
    void setOffline(bool offline) { m_offline = offline; }
    const std::optional<QByteArray> &catalogThumb() const { return m_catalogThumb; }
    void setCatalogThumb(const std::optional<QByteArray> &thumb) { m_catalogThumb = thumb; }
    const std::optional<QString> &volumeName() const { return m_volumeName; }
    void setVolumeName(const std::optional<QString> &name) { m_volumeName = name; }

    // Marks.
    ColorClass colorClass() const { return m_colorClass; }
    void setColorClass(ColorClass colorClass);
    int rating() const { return m_rating; }
    void setRating(int rating);
    bool tagged() const { return m_tagged; }
    void setTagged(bool tagged);
    int rotation() const { return m_rotation; }
    void setRotation(int rotation);
    bool isNew() const { return m_isNew; }
    void setNew(bool isNew);
    const std::optional<CropSpec> &crop() const { return m_crop; }
    void setCrop(const std::optional<CropSpec> &crop);

    // The marks as they are stored: colour, rating from 1, the tag only when set, the turn
    // reduced to 0..3 (left out when 0) and the crop unless it keeps the whole frame.
    Marks marks() const;
    // The marks as a sidecar takes them: the rotation unreduced, and the EXIF orientation of the
    // image turned by it (absent until the metadata is known).
    XMPMarkValues xmpValues() const;
    // Copies a stored record onto the mark properties (each setter notifies only on change).
    void applyMarks(const Marks &marks);
    // The pixel size the photo is shown with: the metadata's size, swapped for the transposed
    // EXIF orientations (5 to 8) and again for an odd turn. Nothing without metadata or size.
    std::optional<QSize> orientedSize() const;

    // Metadata: `meta` carries the camera clock offset `timeOffset`, `rawMeta` is as read.
    const std::optional<PhotoMeta> &meta() const { return m_meta; }
    void setMeta(const std::optional<PhotoMeta> &meta);
    const std::optional<PhotoMeta> &rawMeta() const
    {
        return m_rawMetaApart ? *m_rawMetaApart : m_meta;
    }
    void setRawMeta(const std::optional<PhotoMeta> &meta);
    double timeOffset() const { return m_timeOffset; }
    void setTimeOffset(double seconds);

    // Analyses.
    const std::optional<double> &sharpness() const { return m_sharpness; }
    void setSharpness(const std::optional<double> &sharpness);
    const std::optional<double> &faceSharpness() const { return m_faceSharpness; }
    void setFaceSharpness(const std::optional<double> &sharpness);
    bool eyesClosed() const { return m_eyesClosed; }
    void setEyesClosed(bool closed);
    const std::optional<double> &eyeOpen() const { return m_eyeOpen; }
    void setEyeOpen(const std::optional<double> &score);
    // Where the unrotated image is sharpest, in fractions of its width and height.
    const std::optional<QPointF> &focusPoint() const { return m_focusPoint; }
    void setFocusPoint(const std::optional<QPointF> &point);
    // The tile score of the sharpest measured frame of the photo's burst, which the verdict of a
    // frame without a face is also judged against; nothing outside bursts. A change notifies
    // sharpnessChanged(), as the verdict and caption may change with it.
    const std::optional<double> &burstSharpest() const { return m_burstSharpest; }
    void setBurstSharpest(const std::optional<double> &score);
    const std::optional<int> &burstID() const { return m_burstID; }
    void setBurstID(const std::optional<int> &burst);
    int burstIndex() const { return m_burstIndex; }
    void setBurstIndex(int index);
    int burstCount() const { return m_burstCount; }
    void setBurstCount(int count);
    bool isBurstBest() const { return m_isBurstBest; }
    void setBurstBest(bool best);
    // The frame of its burst that "Solo la mejor de cada ráfaga" keeps: the best one, or the
    // first while no frame of the burst is measured. setBurstBest() sets it to the best mark;
    // setBurstKept() after it marks the first frame of a burst without a best.
    bool isBurstKept() const { return m_isBurstKept; }
    void setBurstKept(bool kept) { m_isBurstKept = kept; }
    const std::optional<int> &tasteScore() const { return m_tasteScore; }
    void setTasteScore(const std::optional<int> &score);
    const QHash<Facet, QList<FacetValue>> &facets() const { return m_facets; }
    // The key of the facet's one label (FacetLabelKey), kNone without a value, kSeveral with
    // several.
    quint32 facetKey(Facet facet) const { return m_facetKeys[size_t(facet)]; }
    // Asks the processor for what the grid's filter reads of this photo, ahead of a pass over
    // many photos: they lie far apart in memory.
    void prefetchFilterFields() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_rating);
        __builtin_prefetch(&m_facetKeys.back());
    }
    // The same for the search text: the lines that hold it and its parts (the files, the
    // metadata's texts), without reading them; then, some photos later, the texts those lines
    // point to, read from them. The second only from the thread that may make this photo's
    // search text.
    void prefetchSearchFields() const;
    void prefetchSearchTexts() const;
    void setFacets(const QHash<Facet, QList<FacetValue>> &facets);

    // ---- Metadata and facets (PhotoApplyMeta.cpp) ---------------------------------------------

    // Main thread. Stores `meta` as read in rawMeta, forgets the search text, and sets meta to
    // a copy whose capture date is moved by `offset` seconds (the camera clock offset), with
    // timeOffset (the offset when there is a capture date, else 0) and the facet values of that
    // copy, the files and their dates.
    void applyMeta(const PhotoMeta &meta, double offset);
    // What applyMeta() stores, worked out from plain values on any thread: the summary as read,
    // the copy whose capture date is moved by the offset, the offset kept, and the facet values
    // of that copy, the files and their dates, with their label keys.
    struct PreparedMeta
    {
        PhotoMeta read;
        PhotoMeta shifted;
        // Whether the offset moved the capture date: else `shifted` is `read`.
        bool dateMoved = false;
        double timeOffset = 0;
        QHash<Facet, QList<FacetValue>> facets;
        std::array<quint32, Facets::kCount> facetKeys {};
    };
    static PreparedMeta prepareMeta(const PhotoMeta &meta, double offset, const QStringList &files,
        const std::optional<QDateTime> &created, const std::optional<QDateTime> &modified);
    // Main thread. Stores what prepareMeta() made of this photo's files and file dates, as
    // applyMeta() would.
    void applyPreparedMeta(const PreparedMeta &prepared);
    // The same, taking the prepared summary's values instead of copying them.
    void applyPreparedMeta(PreparedMeta &&prepared);
    // Main thread. Brings the descriptive fields of the summary in line with an IPTC record just
    // written or read: starting from rawMeta (else meta, else an empty summary), title, headline,
    // caption, event, city and country take the record's text or none, keywords and persons its
    // lists, artist and copyright its creator and copyright only when it has them; then
    // applyMeta() with the current timeOffset.
    void refreshIPTCSummary(const IPTCData &iptc);

    // ---- Values of features that arrive later -----------------------------------------------

    // The photo's search text: its file names, its folder's name, its metadata texts, keywords
    // and IPTC persons and the names of the people recognised in it, joined by " | " and folded.
    // Made once and kept in searchCache() until the photo's data changes
    // (SearchQueryMatch.cpp).
    QString searchText() const;
    // The focus verdict (PhotoSharpness.cpp): 0 not measured, 1 blurry, 2 acceptable,
    // 3 sharp, from the eye ratio when a face was measured, else from the tile score, at the
    // "sharpSensitivity" setting; a frame without a face whose tile score is far below its
    // burst's sharpest frame's is blurry whatever its own score.
    int sharpnessVerdict() const;
    // The verdict and the 0 to 100 focus score as a caption ("Ojos nítidos · 82"); nothing for
    // a photo that was not measured.
    std::optional<QString> sharpnessCaption() const;
    // The 0 to 100 focus score: of the eye ratio when a face was measured, else of the tile
    // score; nothing for a photo that was not measured.
    std::optional<int> sharpnessPercent() const;
    // What picks the best frame of a burst: 1000 plus the eye ratio (half of it with closed
    // eyes) for a measured face, else a tenth of the tile score up to 999, else 0.
    double burstScore() const;

Q_SIGNALS:
    void urlChanged();
    void previewURLChanged();
    void sidecarURLChanged();
    void filesChanged();
    void nameChanged();
    void colorClassChanged();
    void ratingChanged();
    void taggedChanged();
    void rotationChanged();
    void newChanged();
    void cropChanged();
    void metaChanged();
    // Every time the facet values are set, changed or not.
    void facetsChanged();
    void timeOffsetChanged();
    void sharpnessChanged();
    void faceSharpnessChanged();
    void eyesClosedChanged();
    void eyeOpenChanged();
    void focusPointChanged();
    void burstIDChanged();
    void burstIndexChanged();
    void burstCountChanged();
    void burstBestChanged();
    void tasteScoreChanged();

private:
    QUuid m_id;
    QString m_url;
    QString m_previewURL;
    bool m_previewIsRaw = false;
    QString m_sidecarURL;
    bool m_sidecarShared = false;
    bool m_caseTwin = false;
    QStringList m_files;
    QString m_name;
    QString m_badge;
    QString m_dirPath;
    mutable std::optional<QString> m_searchCache;
    QSet<QUuid> m_personIDs;
    bool m_offline = false;
    std::optional<QByteArray> m_catalogThumb;
    std::optional<QString> m_volumeName;
    // What the grid's filter reads of every photo, kept together: one photo's test touches as
    // few cache lines as it can.
    ColorClass m_colorClass = ColorClass::none;
    int m_rating = 0;
    bool m_tagged = false;
    int m_rotation = 0;
    bool m_isNew = false;
    std::array<quint32, Facets::kCount> m_facetKeys {};
    QHash<Facet, QList<FacetValue>> m_facets;
    std::optional<CropSpec> m_crop;
    std::optional<QDateTime> m_fileCreated;
    std::optional<QDateTime> m_fileModified;
    qint64 m_fileSize = 0;
    std::optional<PhotoMeta> m_meta;
    // The summary as read, held apart only while it differs from m_meta (a capture date moved by
    // the clock offset, or set on its own); without it rawMeta() is m_meta. Most photos have no
    // offset, and a summary held in place takes some 800 bytes.
    std::unique_ptr<std::optional<PhotoMeta>> m_rawMetaApart;
    double m_timeOffset = 0;
    std::optional<double> m_sharpness;
    std::optional<double> m_faceSharpness;
    bool m_eyesClosed = false;
    std::optional<double> m_eyeOpen;
    std::optional<QPointF> m_focusPoint;
    std::optional<double> m_burstSharpest;
    std::optional<int> m_burstID;
    int m_burstIndex = 0;
    int m_burstCount = 0;
    bool m_isBurstBest = false;
    bool m_isBurstKept = false;
    std::optional<int> m_tasteScore;
};
