#pragma once

#include "ingest/CopyRun.h"
#include "ingest/IngestItem.h"
#include "ingest/IngestPlan.h"
#include "naming/NamePattern.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The figures and texts the import sheet shows, as plain functions of its state: the panes only
// draw what these give. Spanish user texts; sizes as ThumbFields::fileSizeText writes them
// ("1,2 MB"), counts without digit grouping. Any thread.

// The folders an import writes to, work disk first: the work folder when chosen, then the
// backup folder when the backup is on, chosen and not the work folder's very text.
QStringList ingestDestinations(const QString &destPath, bool backupOn, const QString &backupPath);

// Distinct source paths without their extension: a RAW file and its JPEG are one image.
int ingestImageCount(const QList<PlannedFile> &plan);
qint64 ingestByteTotal(const QList<PlannedFile> &plan);

// The bottom bar's text: the warning when there is no destination, else the summary when the
// card has files, else nothing.
struct IngestBar
{
    QString text;
    bool warning = false;
    friend bool operator==(const IngestBar &, const IngestBar &) = default;
};
QString ingestSummaryText(const QList<PlannedFile> &plan, int destinationCount, bool fullVerify);
IngestBar ingestBar(
    const QList<PlannedFile> &plan, bool hasItems, int destinationCount, bool fullVerify);
// "Importar N imágenes", or "Importar" for an empty plan.
QString ingestButtonTitle(const QList<PlannedFile> &plan);
bool ingestButtonEnabled(const QList<PlannedFile> &plan, int destinationCount, bool scanning);

// The pattern the sheet starts with: the stored JSON text when it reads, else the older
// placeholder text converted, else the default. `store` says whether the pattern differs from
// the default the sheet was holding, and so is to be stored as JSON.
struct IngestLoadedPattern
{
    NamePattern pattern;
    bool store = false;
};
IngestLoadedPattern ingestLoadPattern(
    const QString &patternJSON, const std::optional<QString> &legacyPattern);

// The card summary of the source pane.
struct IngestCardSummary
{
    int images = 0;
    int files = 0;
    qint64 bytes = 0;
    // The earliest and the latest date; none without items.
    std::optional<std::pair<QDateTime, QDateTime>> dates;
    // Distinct models in code-point order.
    QStringList cameras;
    int alreadyImported = 0;
    // The import history's file is damaged: nothing counts as already imported.
    bool historyDamaged = false;
};
IngestCardSummary ingestCardSummary(
    const QList<IngestItem> &items, const QSet<QString> &history, bool historyDamaged = false);
// "Fechas": one day, or the earliest and the latest day joined by " – "; empty without items.
QString ingestDatesText(const IngestCardSummary &summary);
// What the sheet says of a damaged import history, beside "Historial".
inline const QString ingestDamagedHistoryText
    = QStringLiteral("Dañado: no se sabe qué se importó antes. Al importar se guarda una copia "
                     "aparte, junto al historial.");
// The label and value rows under "EN LA TARJETA", optional rows only when they apply.
QList<std::pair<QString, QString>> ingestCardSummaryRows(const IngestCardSummary &summary);

// The free space of a disk against one copy's bytes: "Falta espacio: " first when it is short.
struct IngestFreeSpaceText
{
    QString text;
    bool warning = false;
    friend bool operator==(const IngestFreeSpaceText &, const IngestFreeSpaceText &) = default;
};
IngestFreeSpaceText ingestFreeSpaceText(qint64 freeBytes, qint64 neededBytes);

// The "Quedará en" line: the work folder's name (or "Destino"), then the first planned file's
// folder, else the folder images taken at `now` would get; always ending in "/".
QString ingestDestinationPreview(const QString &destPath, const QList<PlannedFile> &plan,
    const IngestOptions &options, const QDateTime &now);

// What the name editor renders its examples with: the first file of the first group, else
// `now`, "Z6", "DSC_0001" and "Sesion" stand in.
NameValues ingestSampleValues(const QList<IngestItem> &items, qint64 startNum, qint64 digits,
    const QString &session, const QDateTime &now);
// The first file's name as the import writes it, always made by planIngest with the sheet's
// options (the session as typed, the plan's order, the extension as on the card): the plan's
// first new name; when nothing is planned (all of the card imported before), the name the
// card's first image would get if imported again; without items, the name of a stand-in shot
// "DSC_0001.NEF" of a "Z6" taken `now`.
QString ingestExampleName(const QList<PlannedFile> &plan, const QList<IngestItem> &items,
    const IngestOptions &options, const QDateTime &now);
// At most four rows of source name and new name, one per source path without its extension.
QList<std::pair<QString, QString>> ingestPreviewRows(const QList<PlannedFile> &plan);

// The verdict of a finished run, in the order its rules are taken.
enum class IngestOutcome {
    verified,
    copied,
    problems,
    cancelled,
};
IngestOutcome ingestOutcome(bool cancelled, const QStringList &errors,
    const QList<DestResult> &dests, const std::optional<bool> &verified);

struct IngestHeadline
{
    QString symbol;
    QString title;
    QString explanation;
};
IngestHeadline ingestHeadline(IngestOutcome outcome, int destCount);

// A destination card's state pill.
struct IngestPill
{
    QString text;
    QString symbol;
    friend bool operator==(const IngestPill &, const IngestPill &) = default;
};
IngestPill ingestPill(const DestResult &dest, bool cancelled);
// Failed copies plus copies the check found bad.
int ingestBadCount(const DestResult &dest);
// The count rows of a destination card: "Con errores" only when there are some.
QList<std::pair<QString, QString>> ingestCountRows(const DestResult &dest);

// "N de M archivos" of the progress display, N the file being handled (at most M).
QString ingestFileCountText(qint64 done, qint64 total);
// Decimal megabytes a second over the phase so far, rounded as "%.0f" rounds (2.5 gives
// "2 MB/s"); empty within its first second.
QString ingestSpeedText(qint64 bytesDone, const QDateTime &phaseStart, const QDateTime &now);

// Where a destination's copies went, as its card names it: the volume that holds its root, " › ",
// the root's last component; the root's last component stands for a volume that has no name.
QString ingestLocationLine(const DestResult &dest);

// The folder "Mostrar en el gestor de archivos" opens for a destination: the result folder on
// the work disk, the same folder below the backup disk's root on the backup disk (its root when
// the result folder is not under the work disk's root).
QString ingestRevealFolder(const DestResult &dest, const std::optional<QString> &resultFolder,
    const QList<DestResult> &dests);
