#pragma once

#include "model/FolderListing.h"
#include "model/ScanResult.h"

#include <QStringList>

// Turns image files into photo items. `files` are absolute paths in any order, possibly from
// many folders. Each file is classified by its lower-cased extension; files that share a folder
// and a base name (letter case aside) become one item, a RAW file with its JPEG, while a video
// never joins a still. Two files whose whole names differ only in letter case ("dup.JPG" and
// "Dup.jpg") are never one item: each is a photo of its own, and a companion of their base name
// joins the one with its very base name, else the first. Sidecars ("xmp") are noted in
// `xmpKeys`; other files are ignored. Items come in display order: by folder, then by file name,
// as a file manager lists names (digit runs by value, letter case aside); ties keep the input
// order. Names are decoded without loss (FileNames), so names that differ only in bytes that are
// not UTF-8 stay apart.
//
// Reads each item's files' sizes and dates, and nothing else; links are not followed. Never
// fails; runs on any thread.
ScanResult scanFolder(const QStringList &files);

// One file to scan, with its size and dates when a listing has read them already.
struct ScanInput
{
    QString path;
    std::optional<FileFacts> facts;
};

// As scanFolder(); files that come with their facts are not read again.
ScanResult scanInputs(const QList<ScanInput> &inputs);

// The number of items scanInputs() makes of `inputs`: what a scan of them shows as photos.
// Reads nothing from the disk.
int countItems(const QList<ScanInput> &inputs);

// The entries of a folder listing that a scan of the folder takes, as paths inside `folder`:
// every entry but directories and special files (FIFOs, sockets, devices), links unresolved,
// with the facts the listing read.
QList<ScanInput> scanInputsOf(const QString &folder, const FolderListing &listing);

// The key that groups the files of one item: the standardized path of the file's folder, "/",
// and the file's name without its last extension, lower-cased ("/Fotos/img_0042" for
// /Fotos/IMG_0042.CR3). Videos append "#v" to it; sidecars are listed by it in
// ScanResult::xmpKeys.
QString itemKey(const QString &path);

// The key of the item a media file joins in a scan: itemKey(), with "#v" added for a video.
QString groupKey(const QString &path);

// Lists one folder (one level, hidden entries skipped) and scans its files; adds its visible
// subfolders in name order. A folder that cannot be listed gives an empty result, `denied`
// telling whether access was refused.
ScanResult scanFolderWithSubfolderList(const QString &url);
// The visible subfolders of a folder (directories, not hidden, links not followed) as paths, in
// name order; none when the folder cannot be listed.
QStringList visibleSubfolders(const QString &folder);
// The same, from a listing of the folder already read.
QStringList visibleSubfolders(const QString &folder, const FolderListing &listing);

// `name` inside `folder` ("/" + name for the root folder).
QString joinedPath(const QString &folder, const QString &name);
