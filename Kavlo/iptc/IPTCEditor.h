#pragma once

#include "iptc/IPTCTemplate.h"
#include "marks/IPTCData.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class CoreState;
class IPTCLibrary;
class Photo;

// The model of the IPTC window's photos tab: the IPTC values of one or many photos merged into
// one form, the fields whose photos disagree (mixed) and the fields the user changed (dirty).
// Saving writes only the dirty fields, each photo keeping its own values elsewhere. Main thread.
//
// Every property notifies only when it changes, except photos, which each load() announces.
class IPTCEditor final : public QObject
{
    Q_OBJECT

public:
    using PhotoList = QList<std::shared_ptr<Photo>>;

    enum class SaveOutcome {
        // Nothing was dirty: the completion ran at once.
        nothingToSave,
        // The write run started; the completion runs when it ends.
        started,
        // Another long operation runs: nothing was written and the completion did not run, so
        // the window stays open with its edits.
        refused,
    };

    explicit IPTCEditor(IPTCLibrary &library, QObject *parent = nullptr);
    ~IPTCEditor() override;

    const PhotoList &photos() const { return m_photos; }
    bool loading() const { return m_loading; }
    const IPTCData &values() const { return m_values; }
    const QSet<IPTCKey> &mixed() const { return m_mixed; }
    const QSet<IPTCKey> &dirty() const { return m_dirty; }
    IPTCListMode listMode() const { return m_listMode; }
    void setListMode(IPTCListMode mode);

    // Edits these photos: reads their IPTC in the background and fills the form, mixed fields
    // left empty; nothing is dirty after it. A load overtaken by a newer one is dropped.
    void load(const PhotoList &photos);
    // A text field; a text equal to the shown one (canonically) changes nothing.
    void setText(IPTCKey key, const QString &text);
    // A list field; always dirty, even with the same items.
    void setList(IPTCKey key, const QStringList &items);
    // Fills the form from a template, variables and codes unexpanded; writes nothing.
    void applyTemplate(const IPTCTemplate &iptcTemplate);
    // Writes the dirty fields into every photo through writeIPTC(), the form applied as a
    // template (a single photo's lists replaced), and remembers the form's keywords.
    SaveOutcome save(CoreState &state, const std::function<void()> &completion);

    // The form of several photos' records: uniform texts kept, a single photo's lists kept,
    // differing fields in `mixed`.
    static std::pair<IPTCData, QSet<IPTCKey>> merged(const QList<IPTCData> &records);

Q_SIGNALS:
    void photosChanged();
    void loadingChanged();
    void valuesChanged();
    void mixedChanged();
    void dirtyChanged();
    void listModeChanged();

private:
    void setLoading(bool loading);
    void setValues(const IPTCData &values);
    void setMixed(const QSet<IPTCKey> &mixed);
    void setDirty(const QSet<IPTCKey> &dirty);

    IPTCLibrary &m_library;
    PhotoList m_photos;
    bool m_loading = true;
    IPTCData m_values;
    QSet<IPTCKey> m_mixed;
    QSet<IPTCKey> m_dirty;
    IPTCListMode m_listMode = IPTCListMode::add;
};

// Typed list input cut at every "," and ";" (up to `maxSplits` cuts, -1 for no limit), pieces
// untrimmed; with `dropEmpty` the empty pieces are left out.
QStringList splitKeywordInput(const QString &text, int maxSplits, bool dropEmpty);
