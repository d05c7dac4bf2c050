/*
 * Turns a pasted client message into rows the user can tick, then acts on the photos behind the
 * ticked rows. setText() rebuilds m_matches through clientTokens() and matchClientTokens(); the
 * counters, chosenPhotos(), applyTitle() and canApply() are worked out from those matches on each
 * call, so nothing derived can fall out of step. Colour, selecting and filtering live in the
 * preferences rather than in members. Views tick rows through setData(), which ends in
 * setIncluded(), and apply() reads it all once more before changing the state.
 */
#include "search/ClientSelection.h"

#include "marks/ColorClass.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

const QString colorKey = QStringLiteral("client.color");
const QString selectKey = QStringLiteral("client.select");
const QString filterKey = QStringLiteral("client.filter");

} // namespace

ClientSelection::ClientSelection(AppState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{ }

ClientSelection::~ClientSelection() = default;

QSize ClientSelection::preferredSize(const std::optional<QSize> &available)
{
    // A 1440×900 screen leaves 1360×830, the same start as without a screen, and is capped to
    // 1180×780. A 1000×680 screen leaves 920×610 and is raised to 940×620, so on small screens the
    // margin gives way to the minimum.
    const QSize start
        = available ? QSize(available->width() - 80, available->height() - 70) : QSize(1360, 830);
    return QSize(
        std::max(std::min(start.width(), 1180), 940), std::max(std::min(start.height(), 780), 620));
}

int ClientSelection::messageColumnWidth(int windowWidth)
{
    // A 940 wide window gives 376; from 1100 on the column stays at 440.
    return std::min(int(0.4 * windowWidth), 440);
}

void ClientSelection::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Rows have no identity across messages: the new matches all start included, so ticks removed
    // earlier are lost, and a reset tells views to drop their old indexes.
    beginResetModel();
    m_matches = matchClientTokens(clientTokens(m_text), m_state.photos());
    endResetModel();
    emit choiceChanged();
}

void ClientSelection::setIncluded(int row, bool include)
{
    // The range test must come first, as at() requires a valid row. An unchanged value returns
    // too, so no signal is sent for it.
    if (row < 0 || row >= m_matches.size() || m_matches.at(row).photos.isEmpty()
        || m_matches.at(row).include == include) {
        return;
    }
    m_matches[row].include = include;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, { Qt::CheckStateRole });
    emit choiceChanged();
}

int ClientSelection::foundCount() const
{
    // Exactly one photo counts here, more than one in severalCount() and none in missingCount(),
    // so the three add up to the number of rows, whether ticked or not.
    return int(std::count_if(m_matches.cbegin(), m_matches.cend(),
        [](const ClientMatch &match) { return match.photos.size() == 1; }));
}

int ClientSelection::severalCount() const
{
    return int(std::count_if(m_matches.cbegin(), m_matches.cend(),
        [](const ClientMatch &match) { return match.photos.size() > 1; }));
}

int ClientSelection::missingCount() const
{
    return int(std::count_if(m_matches.cbegin(), m_matches.cend(),
        [](const ClientMatch &match) { return match.photos.isEmpty(); }));
}

QStringList ClientSelection::missingTokens() const
{
    QStringList tokens;
    for (const ClientMatch &match : m_matches) {
        if (match.photos.isEmpty())
            tokens.append(match.token);
    }
    return tokens;
}

QList<std::shared_ptr<Photo>> ClientSelection::chosenPhotos() const
{
    QList<std::shared_ptr<Photo>> chosen;
    // Two tokens can designate one photo: "0412" by its number and "DSC_0412" by its name. Without
    // the set it would be listed and counted twice.
    QSet<QUuid> seen;
    for (const ClientMatch &match : m_matches) {
        if (!match.include)
            continue;
        for (const std::shared_ptr<Photo> &photo : match.photos) {
            if (!seen.contains(photo->id())) {
                seen.insert(photo->id());
                chosen.append(photo);
            }
        }
    }
    return chosen;
}

int ClientSelection::colorRaw() const
{
    // Colour 3 applies until one is stored. Clamping matters because a bare cast of 4294967296 to
    // a 32-bit int would give 0 and turn a chosen colour into none.
    const qint64 raw = m_state.preferences().integer(colorKey).value_or(3);
    // Any value but 0 stays a chosen colour, also one that names no label.
    return int(
        std::clamp<qint64>(raw, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void ClientSelection::setColorRaw(int raw)
{
    // Stored before the signals, so that a slot calling colorRaw() or canApply() reads the new
    // value.
    m_state.preferences().setValue(colorKey, raw);
    emit settingsChanged();
    emit choiceChanged();
}

bool ClientSelection::selectThem() const
{
    return m_state.preferences().boolValue(selectKey).value_or(true);
}

void ClientSelection::setSelectThem(bool select)
{
    m_state.preferences().setValue(selectKey, select);
    emit settingsChanged();
    emit choiceChanged();
}

bool ClientSelection::filterThem() const
{
    return m_state.preferences().boolValue(filterKey).value_or(false);
}

void ClientSelection::setFilterThem(bool filter)
{
    m_state.preferences().setValue(filterKey, filter);
    // choiceChanged() is left out because neither applyTitle() nor canApply() depends on this
    // choice.
    emit settingsChanged();
}

QString ClientSelection::applyTitle() const
{
    const qsizetype count = chosenPhotos().size();
    if (count == 1)
        return QStringLiteral("Aplicar a 1 imagen");
    return QStringLiteral("Aplicar a %1 imágenes").arg(count);
}

bool ClientSelection::canApply() const
{
    // Filtering alone is not enough to apply, since apply() filters only by a colour it has just
    // set.
    return !chosenPhotos().isEmpty() && (colorRaw() != 0 || selectThem());
}

bool ClientSelection::apply()
{
    if (!canApply())
        return false;
    // One list serves the marks, the selection and the toast, so all three speak of the same
    // photos.
    const QList<std::shared_ptr<Photo>> chosen = chosenPhotos();
    if (const std::optional<ColorClass> color = ColorClasses::fromRaw(colorRaw());
        color && *color != ColorClass::none) {
        m_state.setColor(*color, chosen);
        if (filterThem()) {
            // Starts from a fresh filter, so restrictions of the current one are not carried over.
            PhotoFilter filter;
            filter.colors = { *color };
            m_state.applyFilter(filter);
        }
    }
    // Runs also when the colour names no label and the block above did nothing.
    if (selectThem()) {
        QSet<QUuid> ids;
        for (const std::shared_ptr<Photo> &photo : chosen)
            ids.insert(photo->id());
        m_state.setSelection(ids);
    }
    m_state.showToast(QStringLiteral("Selección del cliente: ") + QString::number(chosen.size())
        + (chosen.size() == 1 ? QStringLiteral(" imagen") : QStringLiteral(" imágenes")));
    return true;
}

QString ClientSelection::copyMissing()
{
    const QStringList missing = missingTokens();
    if (missing.isEmpty())
        return {};
    m_state.showToast(QStringLiteral("Copiado: %1 números que no están").arg(missing.size()));
    return missing.join(QStringLiteral(", "));
}

int ClientSelection::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_matches.size());
}

QVariant ClientSelection::data(const QModelIndex &index, int role) const
{
    // An index kept from before a reset may point past the end of a shorter list.
    if (!index.isValid() || index.row() >= m_matches.size())
        return {};
    const ClientMatch &match = m_matches.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return match.token;
    case Qt::CheckStateRole:
        return match.include ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool ClientSelection::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole
        || !(flags(index) & Qt::ItemIsUserCheckable)) {
        return false;
    }
    // Anything but Qt::Checked, a partial check included, leaves the photos out.
    setIncluded(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags ClientSelection::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_matches.size())
        return Qt::NoItemFlags;
    // A match without photos is drawn like the others but cannot be left out.
    if (m_matches.at(index.row()).photos.isEmpty())
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}
