#pragma once

#include "search/ClientTokens.h"

#include <QAbstractListModel>
#include <QSize>

#include <optional>

class AppState;

// What the client selection window shows and does, without its widgets: the client's message,
// one match per token (a list model, one row per match, checkable when it designates photos),
// the counters, the chosen photos, the three stored choices of the action bar and applying
// them. Every change of the message matches the whole folder again, every match included.
class ClientSelection final : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ClientSelection(AppState &state, QObject *parent = nullptr);
    ~ClientSelection() override;

    // The window's fixed size from the available size of its screen (none without a screen):
    // 80 and 70 points less, within 940…1180 by 620…780.
    static QSize preferredSize(const std::optional<QSize> &available);
    // The width of the message column in a window of that width.
    static int messageColumnWidth(int windowWidth);

    const QString &text() const { return m_text; }
    // Parses the message and matches its tokens against every photo of the folder; nothing
    // happens when the text is the same.
    void setText(const QString &text);
    const QList<ClientMatch> &matches() const { return m_matches; }
    // Includes or leaves out the photos of one match; refused for a match without photos.
    void setIncluded(int row, bool include);

    int foundCount() const;
    int severalCount() const;
    int missingCount() const;
    // The tokens of the matches without photos, in order.
    QStringList missingTokens() const;
    // The photos of the included matches, each once, in the order of first appearance.
    QList<std::shared_ptr<Photo>> chosenPhotos() const;

    // "client.color": the colour label to mark with, 0 for none; a stored value that names no
    // label (outside 0…8) still counts as a chosen colour but marks nothing. "client.select" and
    // "client.filter". Each setter stores at once.
    int colorRaw() const;
    void setColorRaw(int raw);
    bool selectThem() const;
    void setSelectThem(bool select);
    bool filterThem() const;
    void setFilterThem(bool filter);

    QString applyTitle() const;
    // Something is chosen and there is something to do with it: a colour other than 0 or
    // "client.select". A long operation that runs does not matter.
    bool canApply() const;
    // Marks the chosen photos with the colour, when it names a label (a long operation running
    // refuses the marks), and filters by it when asked; selects them when asked and says how
    // many in a toast. Returns false, doing nothing, when canApply() is false.
    bool apply();
    // The text for the clipboard: the missing tokens joined by ", "; shows the toast that says
    // how many were copied. Empty, with no toast, when nothing is missing.
    QString copyMissing();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // The matches were rebuilt, a match was included or left out, or the colour or
    // "client.select" changed: the counters, the chosen photos and the apply button follow.
    void choiceChanged();
    // One of the stored choices changed.
    void settingsChanged();

private:
    AppState &m_state;
    QString m_text;
    QList<ClientMatch> m_matches;
};
