/*
 * Holds the IPTC values being edited for a set of photos, from reading them to handing the changes
 * to the writer. load reads the records on a worker thread, and merged folds them into one set of
 * values plus the keys on which the photos disagree. Edits and templates go through setText and
 * setList, which change the values and mark the key dirty; save passes the dirty keys on with the
 * values. The list mode says whether lists replace or add to what each photo has, and with fewer
 * than two photos it is replace.
 */
#include "iptc/IPTCEditor.h"

#include "iptc/IPTCLibrary.h"
#include "iptc/WriteIPTC.h"
#include "marks/IPTCTarget.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrent>

namespace {

// Equal as Unicode text: canonically equivalent forms match, letter case and spaces count.
bool sameText(const QString &a, const QString &b)
{
    // The plain comparison comes first so that equal strings skip the normalising. "é" as one
    // character equals "e" with a combining accent.
    return a == b
        || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool sameList(const QStringList &a, const QStringList &b)
{
    // Order counts: the same keywords in another order make a different list.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameText(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

QList<QUuid> idsOf(const IPTCEditor::PhotoList &photos)
{
    QList<QUuid> ids;
    ids.reserve(photos.size());
    for (const std::shared_ptr<Photo> &photo : photos)
        ids.append(photo->id());
    return ids;
}

} // namespace

IPTCEditor::IPTCEditor(IPTCLibrary &library, QObject *parent)
    : QObject(parent)
    , m_library(library)
{ }

IPTCEditor::~IPTCEditor() = default;

void IPTCEditor::setListMode(IPTCListMode mode)
{
    // Like the setters below, this returns before the signal when nothing changes, so a slot that
    // writes the same value back does not start a loop. The member is set before the signal, so
    // slots read the new value.
    if (mode == m_listMode)
        return;
    m_listMode = mode;
    Q_EMIT listModeChanged();
}

void IPTCEditor::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void IPTCEditor::setValues(const IPTCData &values)
{
    if (values == m_values)
        return;
    m_values = values;
    Q_EMIT valuesChanged();
}

void IPTCEditor::setMixed(const QSet<IPTCKey> &mixed)
{
    if (mixed == m_mixed)
        return;
    m_mixed = mixed;
    Q_EMIT mixedChanged();
}

void IPTCEditor::setDirty(const QSet<IPTCKey> &dirty)
{
    if (dirty == m_dirty)
        return;
    m_dirty = dirty;
    Q_EMIT dirtyChanged();
}

void IPTCEditor::load(const PhotoList &photos)
{
    m_photos = photos;
    Q_EMIT photosChanged();
    // Until the records arrive, the values and mixed keys are still those of the photos loaded
    // before; the loading flag is what tells them apart.
    setLoading(true);
    // Emptied at once, so that edits made to the earlier photos are not saved into these.
    setDirty({});

    QList<IPTCTarget> targets;
    targets.reserve(photos.size());
    for (const std::shared_ptr<Photo> &photo : photos)
        targets.append(IPTCTarget { photo->files(), photo->url() });
    const QList<QUuid> given = idsOf(photos);

    auto *watcher = new QFutureWatcher<QList<IPTCData>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, given] {
        watcher->deleteLater();
        // Another load may have replaced the photos while this one was reading. Its result is then
        // dropped with the loading flag left on, because the newer load turns it off.
        if (idsOf(m_photos) != given)
            return;
        const auto [values, mixed] = merged(watcher->result());
        setValues(values);
        setMixed(mixed);
        setListMode(given.size() < 2 ? IPTCListMode::replace : IPTCListMode::add);
        // Turned off last, so that whoever reacts to loadingChanged finds the values, mixed keys
        // and list mode already in place.
        setLoading(false);
    });
    // The worker captures the list of targets rather than the photos, and the finished handler
    // runs back on this object's thread, so the members are not touched from the worker.
    watcher->setFuture(QtConcurrent::run([targets] {
        QList<IPTCData> records;
        records.reserve(targets.size());
        for (const IPTCTarget &target : targets)
            records.append(IPTCData::load(target));
        return records;
    }));
}

std::pair<IPTCData, QSet<IPTCKey>> IPTCEditor::merged(const QList<IPTCData> &records)
{
    IPTCData values;
    QSet<IPTCKey> mixed;
    if (records.isEmpty())
        return { values, mixed };
    const IPTCData &first = records.first();
    for (const IPTCKey key : IPTCKeys::allCases()) {
        bool uniform = true;
        if (IPTCKeys::isList(key)) {
            // A list is filled in only when there is a single record; lists that differ between
            // photos are marked as mixed instead.
            const QStringList list = first.listValue(key);
            bool anyItems = !list.isEmpty();
            for (const IPTCData &record : records) {
                uniform = uniform && sameList(record.listValue(key), list);
                anyItems = anyItems || !record.listValue(key).isEmpty();
            }
            if (uniform && records.size() == 1)
                values.setList(key, list);
            else if (!uniform && anyItems)
                mixed.insert(key);
        } else {
            // Every record is compared with the first. Two photos with "Lugo" show "Lugo"; "Lugo"
            // and "Vigo" leave the value unset and mark the key as mixed.
            const QString text = first.textValue(key);
            for (const IPTCData &record : records)
                uniform = uniform && sameText(record.textValue(key), text);
            if (uniform)
                values.setText(key, text);
            else
                mixed.insert(key);
        }
    }
    return { values, mixed };
}

void IPTCEditor::setText(IPTCKey key, const QString &text)
{
    // Setting the text already held does not make the key dirty, so a field that was only visited
    // is not written.
    if (sameText(m_values.textValue(key), text))
        return;
    IPTCData values = m_values;
    values.setText(key, text);
    setValues(values);
    setDirty(m_dirty + QSet<IPTCKey> { key });
}

void IPTCEditor::setList(IPTCKey key, const QStringList &items)
{
    IPTCData values = m_values;
    // Unlike setText, this marks the key dirty even when the items are the same as before.
    values.setList(key, items);
    setValues(values);
    setDirty(m_dirty + QSet<IPTCKey> { key });
}

void IPTCEditor::applyTemplate(const IPTCTemplate &iptcTemplate)
{
    const IPTCData &data = iptcTemplate.data;
    const QList<IPTCKey> filled = data.filledKeys();
    for (const IPTCKey key : filled) {
        if (!IPTCKeys::isList(key)) {
            setText(key, data.textValue(key));
            continue;
        }
        // For one photo in add mode the template's items go after those held: "a", "b" and a
        // template with "c" give "a", "b", "c". With several photos only the template's items are
        // held, and the list mode set below decides how they meet each photo's own.
        const bool fresh = iptcTemplate.listMode == IPTCListMode::replace || m_photos.size() > 1;
        const QStringList base = fresh ? QStringList() : m_values.listValue(key);
        setList(key, base + data.listValue(key));
    }
    if (m_photos.size() >= 2)
        setListMode(iptcTemplate.listMode);
}

IPTCEditor::SaveOutcome IPTCEditor::save(CoreState &state, const std::function<void()> &completion)
{
    if (m_dirty.isEmpty()) {
        if (completion)
            completion();
        return SaveOutcome::nothingToSave;
    }
    // A refused save does not run the completion: it would close the window or step to
    // another photo, and the edits not written would be lost.
    if (state.progress())
        return SaveOutcome::refused;
    // With one photo the list held is already the complete one, so it replaces what the photo has;
    // adding would bring back the items taken out in the editor.
    const IPTCListMode mode = m_photos.size() < 2 ? IPTCListMode::replace : m_listMode;
    m_library.rememberKeywords(m_values.listValue(IPTCKey::keywords));
    writeIPTC(state, m_photos, QStringLiteral("Guardando datos IPTC"),
        templateTransform(m_values, m_dirty, mode, m_library.codes(), m_library.addPersons()),
        completion);
    return SaveOutcome::started;
}

QStringList splitKeywordInput(const QString &text, int maxSplits, bool dropEmpty)
{
    QStringList pieces;
    qsizetype start = 0;
    int cuts = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A negative maxSplits means no limit. With a limit of 1, "gol,liga;copa" gives "gol" and
        // "liga;copa", the rest keeping its separators.
        if (maxSplits >= 0 && cuts >= maxSplits)
            break;
        const QChar ch = text.at(i);
        if (ch != QLatin1Char(',') && ch != QLatin1Char(';'))
            continue;
        const QString piece = text.mid(start, i - start);
        // A dropped empty piece does not use up a cut: ",,gol,liga" with dropEmpty and a limit of
        // 1 still gives "gol" and "liga". Pieces are not trimmed, so spaces after a separator
        // stay.
        if (!dropEmpty || !piece.isEmpty()) {
            pieces.append(piece);
            ++cuts;
        }
        start = i + 1;
    }
    // Whatever follows the last cut is the final piece. An empty text gives one empty piece, or no
    // pieces at all with dropEmpty.
    const QString rest = text.mid(start);
    if (!dropEmpty || !rest.isEmpty())
        pieces.append(rest);
    return pieces;
}
