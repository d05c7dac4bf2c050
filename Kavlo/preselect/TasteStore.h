#pragma once

#include "preselect/TasteModel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>
#include <utility>

// Every taste sample ever collected (a photo's feature vector and whether the user picked it,
// keyed by the photo's path) and the model learnt from them, in memory and in two files of the
// application support folder: "gusto-datos.bin" and "gusto-modelo.json". Samples keep the order
// in which their keys were first added; that is the file's order, and trimming to maxSamples
// drops the oldest. Any thread: one lock guards the fields and is held while the files are first
// read, never while a file is written. File failures are silent and memory stays authoritative.
class TasteStore final
{
public:
    struct Entry
    {
        QString key;
        bool picked = false;
        QList<float> vector;

        bool operator==(const Entry &) const = default;
    };

    // What a samples file held: its entries in file order (a key that occurs twice keeps its
    // last flag and vector at its first place) and whether it read whole.
    struct Decoded
    {
        QList<Entry> entries;
        bool whole = false;
    };

    static constexpr qsizetype maxSamples = 20000;

    // The store of the application support folder.
    static TasteStore &shared();
    // A store on the files of `folder` (tests, tools).
    explicit TasteStore(const QString &folder);

    // The folder of the two files, created when missing.
    QString folder() const;
    QString samplesPath() const;
    QString modelPath() const;

    // (total, picked).
    std::pair<qsizetype, qsizetype> counts();
    std::optional<QList<float>> vector(const QString &key);
    std::optional<TasteModel> model();
    // Every sample as (picked, vector), oldest first.
    QList<std::pair<bool, QList<float>>> samples();

    // Sets the samples of the entries' keys, in order (a known key keeps its place), drops the
    // oldest beyond maxSamples and writes the samples file. A samples file that did not read
    // whole is first copied aside, once, as "gusto-datos-ilegible-<date>.bin".
    void add(const QList<Entry> &entries);
    // Keeps the model and writes the model file; a model that cannot be written (a number that
    // is not finite) stays in memory only and the file keeps the former one.
    void setModel(const TasteModel &model);
    // Forgets every sample and the model and deletes both files; they are not read again.
    void forget();

    // The samples file: "KGU1", the count, then per entry the key's length, the key (UTF-8),
    // the flag byte (1 picked), the vector's length and its floats; little-endian throughout.
    static QByteArray encodeSamples(const QList<Entry> &entries);
    // Reads what the bytes hold, stopping at the first entry that does not fit; nothing for
    // fewer than 8 bytes or another magic. Never allocates more than the bytes can fill.
    static Decoded decodeSamples(QByteArrayView bytes);

private:
    void ensureLoaded();
    void put(const Entry &entry);

    QString m_folder;
    std::mutex m_mutex;
    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
    bool m_loaded = false;
    // The samples file on disk did not read whole and has not been copied aside yet.
    bool m_damaged = false;
    std::optional<TasteModel> m_model;
};
