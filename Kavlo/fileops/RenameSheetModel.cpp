/*
 * Turns the selected photos and the stored rename settings into preview rows, then runs the rename
 * those rows describe. A setting is written to the preferences, whose change signal leads back to
 * rebuild(), while the typed name and the pattern live in members and rebuild directly. rebuild()
 * computes the rows, counts changes and conflicts, and fills the preview, from which the footer,
 * the button and canRename() follow. A run moves the phase from editing to running to finished,
 * and rows exist only while editing.
 */
#include "fileops/RenameSheetModel.h"

#include "fileops/FileJob.h"
#include "fileops/FileOpsState.h"
#include "model/CoreState.h"
#include "model/GroupedNumber.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Only exactly 1 takes the singular, so zero reads as a plural too.
QString images(qint64 count)
{
    return count == 1 ? QStringLiteral("1 imagen")
                      : groupedNumber(count) + QStringLiteral(" imágenes");
}

} // namespace

int RenamePreviewModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RenamePreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const RenameRow &row = m_rows.at(index.row());
    switch (role) {
    case RenameSheetModel::RowRole:
        return QVariant::fromValue(row);
    case Qt::DisplayRole:
        return RenameRows::displayName(row.newName, row.newExts);
    case Qt::ToolTipRole:
        // Qt shows a tooltip that looks like markup as rich text, so a name holding "<" or "&" is
        // escaped to appear literally.
        return RenameRows::displayName(row.newName, row.newExts).toHtmlEscaped();
    default:
        return {};
    }
}

void RenamePreviewModel::setRows(const QList<RenameRow> &rows)
{
    // A different count happens when a phase change empties or refills the preview; only a reset
    // tells the views that rows came or went, and the assignment must sit between its two calls.
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    m_rows = rows;
    // With no rows there is no valid first or last index to report.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

RenameSheetModel::RenameSheetModel(CoreState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    for (const std::shared_ptr<Photo> &photo : state.selectedPhotos())
        m_targets.append(RenameTarget::of(photo));
    // This name also serves as the first typed name and as the text wherever a typed name is
    // blank.
    m_folderName
        = state.folder() ? Workspace::displayName(*state.folder()) : QStringLiteral("Imagen");
    m_simpleName = m_folderName;
    if (const std::optional<NamePattern> stored = RenameOptions::storedPattern(store())) {
        m_pattern = *stored;
    } else {
        // Without a stored pattern the custom mode starts from name and number: a folder "Viaje"
        // gives the text "Viaje", "_" and the counter. It stays in memory until setPattern()
        // stores one.
        m_pattern.tokens = { NameToken::make(NameToken::Kind::text, m_folderName),
            NameToken::make(NameToken::Kind::counter) };
        m_pattern.separator = QStringLiteral("_");
    }
    connect(&store(), &Preferences::valueChanged, this, [this](const QString &key) {
        // The pattern key is left out because setPattern() rebuilds and signals itself; reacting
        // here as well would do both twice for one edit.
        if (key.startsWith(QLatin1String("rename.")) && key != RenameOptions::kPatternKey) {
            rebuild();
            Q_EMIT optionsChanged();
        }
    });
    // The folders are listed once, away from the main thread; the rows are checked against the
    // listing from then on.
    auto *watcher = new QFutureWatcher<RenameListing>(this);
    // Connected before setFuture() below, so that a listing which ends quickly cannot finish
    // unnoticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_listing = std::make_unique<RenameListing>(watcher->result());
        rebuild();
        Q_EMIT listed();
    });
    // Plain values only: no photo is referred to away from the main thread.
    QList<RenameTarget> files = m_targets;
    // Only the copy loses its photos; m_targets keeps them for the rows and the run.
    for (RenameTarget &target : files)
        target.photo.reset();
    watcher->setFuture(QtConcurrent::run(&fileJobsPool(), &RenameListing::of, files));
    // Gives the sheet rows at once, with repeated and overlong names already marked; the rebuild
    // after the listing adds the clashes with existing files.
    rebuild();
}

RenameSheetModel::~RenameSheetModel() = default;

Preferences &RenameSheetModel::store() const
{
    return m_state.preferences();
}

QSet<QString> RenameSheetModel::sourceKeys() const
{
    return m_listing ? m_listing->sourceKeys : QSet<QString>();
}

void RenameSheetModel::setSimpleName(const QString &name)
{
    if (name == m_simpleName)
        return;
    // The typed name is not a stored setting, so no preference signal will follow and the rebuild
    // has to be made here.
    m_simpleName = name;
    rebuild();
    Q_EMIT optionsChanged();
}

void RenameSheetModel::setPattern(const NamePattern &pattern)
{
    if (pattern == m_pattern)
        return;
    // The member is set before the store is written, so whoever reacts to the stored value already
    // finds the new pattern here.
    m_pattern = pattern;
    RenameOptions::setPattern(store(), m_pattern);
    rebuild();
    Q_EMIT optionsChanged();
}

bool RenameSheetModel::isCustom() const
{
    return RenameOptions::isCustom(store());
}

void RenameSheetModel::setSeparator(const QString &separator)
{
    // Only writes the store; the constructor's valueChanged handler rebuilds the rows and emits
    // optionsChanged(). The setters below work the same way.
    RenameOptions::setSeparator(store(), separator);
}

void RenameSheetModel::setStart(qint64 start)
{
    RenameOptions::setStart(store(), start);
}

void RenameSheetModel::setDigits(qint64 digits)
{
    RenameOptions::setDigits(store(), digits);
}

void RenameSheetModel::setCaseOn(bool on)
{
    RenameOptions::setCaseOn(store(), on);
}

void RenameSheetModel::setNameCase(NameCase nameCase)
{
    RenameOptions::setNameCase(store(), nameCase);
}

void RenameSheetModel::setExtCase(NameCase extCase)
{
    RenameOptions::setExtCase(store(), extCase);
}

QString RenameSheetModel::effectiveName() const
{
    // A name of blanks counts as none. Templates then use the folder's name, whereas
    // simplePattern() passes the typed name on as it is and drops the text block.
    const QString typed = RenameOptions::trimmedName(m_simpleName);
    return typed.isEmpty() ? m_folderName : typed;
}

NamePattern RenameSheetModel::simplePattern() const
{
    return RenameOptions::simplePattern(m_simpleName, store());
}

NamePattern RenameSheetModel::activePattern() const
{
    return isCustom() ? m_pattern : simplePattern();
}

QString RenameSheetModel::selectedTemplateID() const
{
    return RenameOptions::selectedTemplateID(m_pattern, store());
}

void RenameSheetModel::applyTemplate(const RenameTemplate &chosen)
{
    // The custom pattern is left as it was, and the focus is requested even when the simple mode
    // was already on.
    if (chosen.id == QLatin1String("simple")) {
        RenameOptions::setCustom(store(), false);
        Q_EMIT nameFocusRequested();
        return;
    }
    // The pattern goes first so that the switch of mode finds it ready; the other way round, the
    // rows would be built once from the previous pattern.
    setPattern(templatePattern(chosen.kinds));
    RenameOptions::setCustom(store(), true);
}

void RenameSheetModel::chooseCustom()
{
    // Already in custom mode, going on would overwrite the user's pattern with the simple one.
    if (isCustom())
        return;
    setPattern(simplePattern());
    RenameOptions::setCustom(store(), true);
}

NamePattern RenameSheetModel::templatePattern(const QList<NameToken::Kind> &kinds) const
{
    return RenameOptions::templatePattern(kinds, effectiveName(), store());
}

NameValues RenameSheetModel::sampleValues() const
{
    const QDateTime now = QDateTime::currentDateTime();
    if (!m_targets.isEmpty()) {
        // Uses the same values as the first preview row, whose number is the start number plus 0.
        return RenameRows::nameValues(m_targets.constFirst(), RenameOptions::start(store()),
            RenameOptions::digits(store()), now);
    }
    NameValues values;
    values.date = now;
    values.seq = RenameOptions::start(store());
    values.digits = RenameOptions::digits(store());
    values.camera = QStringLiteral("Z6");
    values.original = QStringLiteral("DSC_0001");
    values.folder = QStringLiteral("Carpeta");
    return values;
}

QString RenameSheetModel::templateExample(const RenameTemplate &shown) const
{
    const QString example = templatePattern(shown.kinds).render(sampleValues());
    // A pattern can render to nothing when its blocks have no value for this photo; the dash keeps
    // the example visible.
    return example.isEmpty() ? QStringLiteral("—") : example;
}

QString RenameSheetModel::title() const
{
    // Counts every target, while buttonText() counts only the changed ones: 10 selected with 7
    // changing gives "10 imágenes" here and "7 imágenes" on the button.
    return QStringLiteral("Renombrar ") + images(m_targets.size());
}

std::optional<RenameSheetModel::FooterMessage> RenameSheetModel::footerMessage() const
{
    // Conflicts come before the "nothing changes" note, because they block the rename whatever the
    // number of changes.
    if (m_conflicts == 1) {
        return FooterMessage {
            QStringLiteral("Corrige el nombre en conflicto para poder renombrar."), Tone::warning
        };
    }
    if (m_conflicts >= 2) {
        return FooterMessage { QStringLiteral("Corrige los ") + QString::number(m_conflicts)
                + QStringLiteral(" nombres en conflicto para poder renombrar."),
            Tone::warning };
    }
    // The check for rows keeps the note away when there are no targets.
    if (m_changes == 0 && !rows().isEmpty())
        return FooterMessage { QStringLiteral("Con estas opciones no cambia ningún nombre."),
            Tone::secondary };
    return std::nullopt;
}

QString RenameSheetModel::conflictText() const
{
    if (m_conflicts == 0)
        return QString();
    if (m_conflicts == 1)
        return QStringLiteral("1 conflicto");
    return QString::number(m_conflicts) + QStringLiteral(" conflictos");
}

QString RenameSheetModel::buttonText() const
{
    return QStringLiteral("Renombrar ") + images(m_changes);
}

bool RenameSheetModel::canRename() const
{
    // Without the listing, zero conflicts proves little, since existing files have not been looked
    // up. The phase test also refuses a second start during a run.
    return m_phase == Phase::editing && m_listing && m_conflicts == 0 && m_changes > 0;
}

void RenameSheetModel::start()
{
    if (!canRename())
        return;
    // Collected before setPhase(), which empties the preview and with it rows().
    QList<RenameItem> items;
    for (const RenameRow &row : rows()) {
        if (row.changed)
            items.append(RenameItem { row.photo, row.newName });
    }
    m_runCount = int(items.size());
    m_done = 0;
    // Until the first progress call the run reads as 0 of 1, so the total is not zero.
    m_total = 1;
    m_report.reset();
    setPhase(Phase::running);
    // The callbacks can outlive the sheet; the guarded pointer turns null when the model is
    // destroyed, and they then do nothing.
    const QPointer<RenameSheetModel> self(this);
    m_state.fileOps().renamePhotos(
        items, RenameOptions::extCase(store()),
        [self](int done, int total) {
            if (!self)
                return;
            self->m_done = done;
            self->m_total = total;
            Q_EMIT self->progressChanged();
        },
        [self](const RenameReport &report) {
            if (!self)
                return;
            // Stored before the phase changes, so that listeners of phaseChanged() find the report
            // in place.
            self->m_report = report;
            self->setPhase(Phase::finished);
        });
}

void RenameSheetModel::back()
{
    // Only a stopped run may return: it renamed nothing, so the paths taken when the sheet opened
    // still hold. After any other run they could name files that have moved on.
    if (m_phase != Phase::finished || !m_report || !m_report->stopped)
        return;
    setPhase(Phase::editing);
}

QString RenameSheetModel::runningTitle() const
{
    return QStringLiteral("Renombrando ") + images(m_runCount) + QStringLiteral("…");
}

QString RenameSheetModel::resultTitle(const RenameReport &report)
{
    // Tested first, so a stopped run keeps this title even if it also carries failures.
    if (report.stopped)
        return QStringLiteral("No se ha renombrado nada");
    if (!report.failures.isEmpty())
        return QStringLiteral("Renombrado con errores");
    return QStringLiteral("Renombrado completado");
}

QString RenameSheetModel::summary(const RenameReport &report, int runCount)
{
    if (report.stopped)
        return *report.stopped;
    // The verb agrees with the count: "Se ha renombrado 1 imagen", "Se han renombrado 2 imágenes".
    const QString phrase = (report.renamed == 1 ? QStringLiteral("Se ha renombrado ")
                                                : QStringLiteral("Se han renombrado "))
        + images(report.renamed);
    if (report.failures.isEmpty()) {
        QString text = phrase + QStringLiteral(" correctamente");
        // The file count is added only when it says more than the image count: 2 images with 5
        // files add "(5 archivos, con sus parejas RAW/JPG y .xmp)", while 2 with 2 add nothing.
        if (report.files > report.renamed) {
            text += QStringLiteral(" (") + groupedNumber(report.files)
                + (report.files == 1 ? QStringLiteral(" archivo") : QStringLiteral(" archivos"))
                + QStringLiteral(", con sus parejas RAW/JPG y .xmp)");
        }
        return text + QStringLiteral(". No ha habido ningún error y las marcas se han conservado.");
    }
    // With 9 of 10 renamed this reads "Se han renombrado 9 imágenes de 10. 1 imagen no se ha
    // podido renombrar y conserva su nombre:", the colon leading into a list of the failures.
    const QString counts
        = phrase + QStringLiteral(" de ") + groupedNumber(runCount) + QStringLiteral(". ");
    if (report.failures.size() == 1)
        return counts + QStringLiteral("1 imagen no se ha podido renombrar y conserva su nombre:");
    return counts + QString::number(report.failures.size())
        + QStringLiteral(" imágenes no se han podido renombrar y conservan su nombre:");
}

void RenameSheetModel::rebuild()
{
    // Changes made during or after a run are not lost: setPhase() rebuilds from the current
    // options on the return to editing.
    if (m_phase != Phase::editing)
        return;
    RenameRowOptions options;
    options.pattern = activePattern();
    options.start = RenameOptions::start(store());
    options.digits = RenameOptions::digits(store());
    // These are the cases that apply, `keep` while the case change is off, not the chosen ones.
    options.nameCase = RenameOptions::nameCase(store());
    options.extCase = RenameOptions::extCase(store());
    const QList<RenameRow> built
        = RenameRows::build(m_targets, options, m_listing.get(), QDateTime::currentDateTime());
    m_changes = 0;
    m_conflicts = 0;
    for (const RenameRow &row : built) {
        // The counts are independent. If one photo becomes "A" beside another already named "A" in
        // that folder, there is 1 change but 2 conflicts, as both rows are marked repeated.
        m_changes += row.changed ? 1 : 0;
        m_conflicts += row.problem ? 1 : 0;
    }
    // Set after the counts, so a view that reacts to the new rows reads matching totals.
    m_preview.setRows(built);
    Q_EMIT rowsChanged();
}

void RenameSheetModel::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    Q_EMIT phaseAboutToChange();
    // Must precede rebuild(), which does nothing unless the phase is already editing.
    m_phase = phase;
    if (m_phase == Phase::editing)
        rebuild();
    else
        m_preview.setRows({});
    Q_EMIT phaseChanged();
}
