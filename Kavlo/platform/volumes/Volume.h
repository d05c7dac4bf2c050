#pragma once

#include <QString>

#include <optional>

// One mounted file system the user works with, as the sidebar shows it. The yes/no facts are
// absent when nothing could tell them (no UDisks on the system bus, a device UDisks does not
// know).
struct Volume
{
    QString mountPoint;
    // The file system's label, else the mount point's last component ("/" for the root).
    QString name;
    QString fileSystem;
    // The device or the remote share, as the mount table names it.
    QString source;
    // "major:minor" of the mounted device, as the mount table gives it.
    QString device;

    std::optional<bool> local;
    std::optional<bool> rootFileSystem;
    std::optional<bool> removable;
    std::optional<bool> internal;
    std::optional<bool> ejectable;

    // Where UDisks keeps the device and its drive; empty when UDisks does not know them.
    QString blockObject;
    QString driveObject;
    // What the drive allows after the unmount: ejecting the medium, or powering the drive off.
    bool driveEjectable = false;
    bool driveCanPowerOff = false;

    friend bool operator==(const Volume &, const Volume &) = default;
};
