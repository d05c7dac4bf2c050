#pragma once

#include "marks/IPTCData.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class AppState;
class Photo;

// Writing IPTC data into many photos with a progress display: each photo's current data goes
// through `transform` and the result is written to its files in the background. Nothing
// happens while another operation shows its progress. The writing comes with the IPTC editing
// feature; until then nothing is written.
void writeIPTC(AppState &state, const QList<std::shared_ptr<Photo>> &photos, const QString &title,
    const std::function<IPTCData(const IPTCData &)> &transform,
    const std::function<void()> &completion = {});

// "Pegar datos IPTC": the photo's data with the fields of `keys` taken from `copied`.
IPTCData pastingIPTC(const IPTCData &data, const QList<IPTCKey> &keys, const IPTCData &copied);
