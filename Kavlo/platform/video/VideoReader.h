#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class VideoReaderPrivate;

// A video file read through FFmpeg: its duration, the size of its first video track as it is
// shown (after the track's rotation), its creation date, the camera's make and model, and
// frames at a given time. Every failure is an empty answer; no call waits on a damaged file
// for more than a few seconds.
//
// One reader may be used from one thread at a time; different readers on different threads.
class VideoReader final
{
public:
    static constexpr qint64 maximumPixels = 200'000'000;

    // Nothing when the file cannot be opened as a media file.
    static std::unique_ptr<VideoReader> open(const QString &path);
    ~VideoReader();

    // Seconds; 0 when unknown.
    double duration() const;
    // The first video track's size after its rotation; invalid when there is no video track.
    QSize size() const;
    // The clockwise quarter turns, in degrees (0, 90, 180, 270), that show the track upright.
    int rotation() const;

    // The creation date as the file states it (ISO 8601 text) and read as a date; absent when
    // the file carries none or it does not parse.
    QString creationDateText() const;
    std::optional<QDateTime> creationDate() const;
    QString make() const;
    QString model() const;

    // The frame shown at `seconds` (the first one at or after it, or the last one when the
    // time lies in the final frame), turned upright and scaled so that its longer side is at
    // most `maxLongSide` (0 or less: its own size). Null when there is none.
    QImage frame(double seconds, int maxLongSide) const;

private:
    VideoReader();

    std::unique_ptr<VideoReaderPrivate> d;
};
