#pragma once

// The keys of the volume file's objects, shared by its writer and its reader (CatalogJson).

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <string_view>

namespace CatalogJsonKeys {

// The keys of each object in the order a QJsonObject keeps them (sorted), which is the order
// they are written in; the reader looks a key up from the one after the last it met.
enum class VolumeKey { Date, Entries, Name, Root, Uuid, Count };
constexpr std::array<std::string_view, int(VolumeKey::Count)> kVolumeKeys { "date", "entries",
    "name", "root", "uuid" };

enum class EntryKey { C, Files, Meta, Mtime, R, Rel, Size, Tl, To, Count };
constexpr std::array<std::string_view, int(EntryKey::Count)> kEntryKeys { "c", "files", "meta",
    "mtime", "r", "rel", "size", "tl", "to" };

enum class MetaKey {
    Altitude,
    Aperture,
    Artist,
    Bias,
    CameraGPS,
    Caption,
    City,
    ColorProfile,
    Copyright,
    Country,
    Date,
    Distance,
    Duration,
    Event,
    Exposure,
    FlashFired,
    Focal,
    Focal35,
    Headline,
    Height,
    Iso,
    Keywords,
    Lat,
    Lens,
    Lon,
    Make,
    Metering,
    Model,
    Orientation,
    Persons,
    Program,
    Serial,
    Software,
    Title,
    UtcOffset,
    WhiteBalance,
    Width,
    Count
};
constexpr std::array<std::string_view, int(MetaKey::Count)> kMetaKeys { "altitude", "aperture",
    "artist", "bias", "cameraGPS", "caption", "city", "colorProfile", "copyright", "country",
    "date", "distance", "duration", "event", "exposure", "flashFired", "focal", "focal35",
    "headline", "height", "iso", "keywords", "lat", "lens", "lon", "make", "metering", "model",
    "orientation", "persons", "program", "serial", "software", "title", "utcOffset", "whiteBalance",
    "width" };

static_assert(std::is_sorted(kVolumeKeys.begin(), kVolumeKeys.end()));
static_assert(std::is_sorted(kEntryKeys.begin(), kEntryKeys.end()));
static_assert(std::is_sorted(kMetaKeys.begin(), kMetaKeys.end()));
static_assert(kMetaKeys.size() <= 64);

constexpr quint64 bit(auto key)
{
    return quint64(1) << int(key);
}

constexpr quint64 kRequiredVolumeKeys = bit(VolumeKey::Count) - 1;
constexpr quint64 kRequiredEntryKeys
    = (bit(EntryKey::Count) - 1) & ~bit(EntryKey::C) & ~bit(EntryKey::R);
constexpr quint64 kRequiredMetaKeys = bit(MetaKey::Width) | bit(MetaKey::Height)
    | bit(MetaKey::Orientation) | bit(MetaKey::Persons) | bit(MetaKey::Keywords);

// 2^53: doubles up to it hold every whole number exactly.
constexpr double kMaxExactInteger = 9007199254740992.0;
// 2^63, exact as a double.
constexpr double kIntegerLimit = 9223372036854775808.0;

} // namespace CatalogJsonKeys
