#pragma once

#include "platform/volumes/Volume.h"

#include <QList>
#include <QString>
#include <QStringList>

// The camera cards among the mounted volumes, and the names volumes are shown under.

// The cards among `volumes` (user volumes, so never hidden ones), in their order: each that is
// not the root file system (an unknown answer counts as not) and whose root passes
// volumeHasDCIM().
QList<Volume> cardVolumes(const QList<Volume> &volumes);

// The user volumes mounted now, from the process's mount table, named by their labels when
// UDisks answers. Blocks on the system bus: not on the main thread.
QList<Volume> currentUserVolumes();

// The root folders of the cards mounted now. Blocks as currentUserVolumes() does.
QStringList mountedCardVolumes();

// The name of the volume at `root` among `volumes`: its label, else the last component of its
// mount point ("/" for the root); the last component of `root` when it is none of them.
QString volumeDisplayName(const QString &root, const QList<Volume> &volumes);
// The same among the volumes mounted now. Blocks as currentUserVolumes() does.
QString volumeDisplayName(const QString &root);
// The name of the volume that holds `path` among `volumes` (the one mounted deepest above it),
// as volumeDisplayName() names it; the last component of `path` when none of them holds it.
QString volumeNameHolding(const QString &path, const QList<Volume> &volumes);
// The same among the volumes mounted now. Blocks as currentUserVolumes() does.
QString volumeNameHolding(const QString &path);
