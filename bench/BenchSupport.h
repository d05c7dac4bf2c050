#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class Photo;

// Helpers for benchmarks that time Kavlo's work beside a reference tool doing the same work.
namespace BenchSupport {

// The folder this run keeps its caches and settings in (XDG_CACHE_HOME, XDG_CONFIG_HOME), made
// by main before any benchmark: the process-wide caches (the thumbnail and preview disk caches)
// are made on first use wherever these point then, so no benchmark points them elsewhere.
QString sandboxPath();
void makeSandbox();

// Runs a command (argument list, no shell) with its output discarded; returns the wall time in
// seconds, or a negative number when it could not run or failed.
double timeCommand(const QString &program, const QStringList &arguments);

// What a command cost: its wall time in seconds (negative when it could not run or failed) and
// the peak resident memory of its process in MiB, as GNU time (/usr/bin/time) reports it. Its
// output is discarded; `environment` ("NAME=value") is added to ours.
struct CommandCost
{
    double seconds = -1;
    double peakMB = 0;
};
CommandCost measureCommand(
    const QString &program, const QStringList &arguments, const QStringList &environment = {});

// A memory figure of this process in MiB from /proc/self/status ("VmRSS" what it holds now,
// "VmHWM" its peak); 0 when it cannot be read.
double processMemoryMB(const char *field);
// Sets the process's peak resident memory (VmHWM) back to what it holds now.
void resetPeakMemory();

// The system's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
QString loadAverage();

// Prints "<what>: kavlo X s, <tool> Y s, ratio X/Y" on standard output.
void printComparison(
    const QString &what, double kavloSeconds, const QString &tool, double toolSeconds);

// The wall time `work` takes, in seconds.
double secondsOf(const std::function<void()> &work);

// A photo-like picture: a gradient and some shapes.
QImage photoLike(QSize size);

// A 6000 x 4000 photo-like picture with six copies of the astronaut's portrait, 700 to 2400
// pixels wide: faces about 120 to 410 pixels wide, 40 to 140 in the 2000-pixel copy the face
// pass analyses (four of them 48 or more).
QImage photoWithFaces();

// A 6000x4000 JPEG like a camera's: gradients, shapes and fine noise, about the size a camera
// writes and as slow to decode.
bool makePhotoJpeg(const QString &path);

// Photos of a long shoot with the metadata a camera and a tagging pass leave: four cameras, two
// lenses, five cities, keywords, persons, a position on every fourth.
QList<std::shared_ptr<Photo>> shootPhotos(int count);

} // namespace BenchSupport
