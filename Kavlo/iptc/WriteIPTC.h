#pragma once

#include "iptc/IPTCCodeList.h"
#include "iptc/IPTCTemplate.h"
#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"
#include "model/PhotoMeta.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CoreState;
class Photo;

// One photo's part of a write run, made on the main thread before the run starts.
struct IPTCWriteItem
{
    IPTCTarget target;
    std::optional<PhotoMeta> meta;
};

// What a run does to one photo: given its values as read from its files, its target and its
// metadata summary, the new values and the keys to write (none: the photo is left alone). Runs
// on the run's background threads, several photos at once, so it works only on its arguments and
// on copied values.
using IPTCTransform = std::function<IPTCApplied(
    const IPTCData &current, const IPTCTarget &target, const std::optional<PhotoMeta> &meta)>;

// The one way IPTC data gets into photos. Main thread. With no photos, or while another
// operation shows its progress, it writes and shows nothing and runs `completion` at once.
// Otherwise it flushes the pending mark writes, shows the progress under `title` and, on
// background threads, clears the folders it writes to of the stale temporary files of writes
// cut short, then reads, transforms and writes the photos, several at once, each photo's
// files replaced whole (progress after 1, 4, 7... photos done and the last). Back on the main
// thread it refreshes each photo's summary from what its files now hold, writes the marks attribute
// of marked photos again, shows one toast ("Datos IPTC guardados", "... en N imágenes" or "... con
// K problema(s): first"), logs failures, then runs `completion`. A run cannot be cancelled; when
// the state is gone before it ends, the finish and the completion are skipped. The returned future
// ends with the background work (tests and the probe wait on it; the application never does).
QFuture<void> writeIPTC(CoreState &state, const QList<std::shared_ptr<Photo>> &photos,
    const QString &title, const IPTCTransform &transform,
    const std::function<void()> &completion = {});

// Applies template values with `applyingTemplate`, the codes and the flag captured now.
IPTCTransform templateTransform(const IPTCData &templateData, const QSet<IPTCKey> &keys,
    IPTCListMode mode, const IPTCCodeTable &codes, bool addPersons);

// "Pegar datos IPTC": the photo's values with every key of `keys` taken from `copied` (a key the
// copy leaves empty empties the photo's field), and those keys to write.
IPTCApplied pastingIPTC(const IPTCData &data, const QSet<IPTCKey> &keys, const IPTCData &copied);
