#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

struct IPTCData;
struct JPEGPacketRead;

// The metadata summary of one photo: capture date, pixel size and orientation, camera and lens,
// exposure, position, descriptive texts, colour profile and, for videos, the duration. A plain
// value without equality. Its JSON form is stored whole inside every disk-catalogue entry, so it
// is a file format: the keys are the field names, absent optional fields are left out (never
// null), and `date` is a number of seconds since 2001-01-01 00:00:00 UTC.
struct PhotoMeta
{
    // Capture instant (held to the millisecond).
    std::optional<QDateTime> date;
    // Pixel size as stored in the file; 0 when the file gives none.
    qint64 width = 0;
    qint64 height = 0;
    // EXIF orientation, 1 (upright) to 8.
    qint64 orientation = 1;
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> lens;
    std::optional<QString> serial;
    // Millimetres.
    std::optional<double> focal;
    std::optional<qint64> focal35;
    // f-number.
    std::optional<double> aperture;
    // Exposure time in seconds.
    std::optional<double> exposure;
    std::optional<qint64> iso;
    // Exposure compensation in EV.
    std::optional<double> bias;
    std::optional<bool> flashFired;
    // EXIF exposure program, metering mode and white balance codes.
    std::optional<qint64> program;
    std::optional<qint64> metering;
    std::optional<qint64> whiteBalance;
    // Decimal degrees, negative south and west; both or neither.
    std::optional<double> lat;
    std::optional<double> lon;
    // Metres.
    std::optional<double> altitude;
    std::optional<QString> title;
    std::optional<QString> headline;
    std::optional<QString> caption;
    QStringList persons;
    std::optional<QString> event;
    QStringList keywords;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> artist;
    std::optional<QString> copyright;
    std::optional<QString> software;
    std::optional<QString> colorProfile;
    // Subject distance in metres.
    std::optional<double> distance;
    // Video length in seconds.
    std::optional<double> duration;
    // Offset of the capture time from UTC, in seconds.
    std::optional<qint64> utcOffset;
    // Whether lat/lon is the position the camera embedded.
    std::optional<bool> cameraGPS;

    // The camera label shown and counted for the photo: the model, preceded by the maker's first
    // word (capitalized) unless the model already names it. Absent without a model.
    std::optional<QString> cameraName() const;

    // The stored form; nothing when a real field holds a value JSON cannot carry (not finite).
    // A QJsonObject keeps its keys sorted, so they are written in that order rather than in the
    // order of the fields; readers match keys by name, so the order carries no meaning.
    std::optional<QJsonObject> toJson() const;
    // Reads the stored form. Fails (nothing) when "width", "height", "orientation", "persons" or
    // "keywords" is missing or null, or when any known key holds a value of the wrong JSON type;
    // unknown keys are ignored, and null leaves an optional field absent.
    static std::optional<PhotoMeta> fromJson(const QJsonObject &object);

    // ---- Reading from files (PhotoMetaReader.cpp) ------------------------------------------

    // The summary of one file: an image through its property dictionary, a video (by its
    // extension) through readVideo(). Never fails: a file that cannot be read gives the empty
    // record. May run on any thread. `jpegXMP`, when given, receives the XMP packet of a JPEG
    // read from the same bytes (its `file` stays empty for any other file, or a JPEG whose
    // header could not be read).
    static PhotoMeta read(const QString &path, JPEGPacketRead *jpegXMP = nullptr);
    // The summary of a video file: duration, displayed size, creation date, make and model; the
    // date falls back to the file's creation, then modification date.
    static PhotoMeta readVideo(const QString &path);
    // Overwrites the descriptive fields (title, headline, caption, keywords, persons, event,
    // city, country, artist, copyright) with the fields of `iptc` that hold a value.
    void applyIPTC(const IPTCData &iptc);

    // The stored date form and back: seconds since 2001-01-01 00:00:00 UTC. A QDateTime holds
    // whole milliseconds, so sub-seconds finer than that (a camera's SubSecTime of four or more
    // digits) are rounded to the millisecond on the way in and are not written back.
    static double secondsSinceReferenceDate(const QDateTime &date);
    static QDateTime dateFromReferenceSeconds(double seconds);
};
