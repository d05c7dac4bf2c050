/*
 * Turns the plan, the scanned items, the sheet's options and a run's results into the figures and
 * Spanish texts shown before, during and after an import. The functions keep no state of their own
 * and read no clock, so callers pass `now`. Before a run, the plan feeds the bar, the button and
 * the previews, while the items and the history are gathered into a summary that is then laid out
 * as rows. After a run, the outcome is settled first and picks the headline; each destination's
 * pill and count rows share one count of bad files.
 */
#include "ingest/IngestSheetTexts.h"

#include "model/DateFormatter.h"
#include "model/FacetFormat.h"
#include "model/ThumbField.h"

#include <QDir>
#include <QLocale>

#include <algorithm>

namespace {

// The last component of a path, a trailing "/" ignored.
QString lastComponent(QString path)
{
    // The length test keeps a lone "/" from being chopped to nothing; its last component still
    // comes out empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The path without its last component; empty for a path without "/".
QString withoutLastComponent(const QString &path)
{
    // "/a" gives an empty text too, since nothing stands before its only "/".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The path with the extension of its last component removed.
QString withoutExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the first character of the last component: "/x/a.NEF" becomes
    // "/x/a", while "/x/.hidden" and "/a.b/IMG" stay whole.
    return dot > slash + 1 ? path.left(dot) : path;
}

QString number(qint64 value)
{
    // QString::number ignores the locale, so 12345 is written without a grouping mark.
    return QString::number(value);
}

} // namespace

QStringList ingestDestinations(const QString &destPath, bool backupOn, const QString &backupPath)
{
    QStringList destinations;
    if (!destPath.isEmpty())
        destinations.append(destPath);
    // The work folder need not be set: with an empty `destPath` the backup becomes the only
    // destination.
    if (backupOn && !backupPath.isEmpty() && backupPath != destPath)
        destinations.append(backupPath);
    return destinations;
}

int ingestImageCount(const QList<PlannedFile> &plan)
{
    QSet<QString> images;
    // The folder stays part of the key: "/D/A.NEF" and "/D/A.JPG" make one image, but "/E/A.JPG"
    // makes another.
    for (const PlannedFile &file : plan)
        images.insert(withoutExtension(file.src));
    return int(images.size());
}

// The bytes of one copy: the sum is not multiplied by the number of destinations.
qint64 ingestByteTotal(const QList<PlannedFile> &plan)
{
    qint64 total = 0;
    for (const PlannedFile &file : plan)
        total += file.size;
    return total;
}

QString ingestSummaryText(const QList<PlannedFile> &plan, int destinationCount, bool fullVerify)
{
    // ingestBar comes here only when the card has items, so an empty plan then means that none of
    // them was left to copy.
    if (plan.isEmpty())
        return QStringLiteral("Todo lo de la tarjeta ya está importado");
    // Images and files are counted apart and each noun agrees with its own count: a RAW file with
    // its JPEG reads "1 imagen · 2 archivos".
    const qsizetype images = ingestImageCount(plan);
    QString text = QStringLiteral("Se copiarán ") + number(images)
        + (images == 1 ? QStringLiteral(" imagen · ") : QStringLiteral(" imágenes · "))
        + number(plan.size())
        + (plan.size() == 1 ? QStringLiteral(" archivo · ") : QStringLiteral(" archivos · "))
        + ThumbFields::fileSizeText(ingestByteTotal(plan));
    if (destinationCount == 2)
        text += QStringLiteral(" · a 2 discos");
    if (fullVerify)
        text += QStringLiteral(" · con verificación");
    return text;
}

IngestBar ingestBar(
    const QList<PlannedFile> &plan, bool hasItems, int destinationCount, bool fullVerify)
{
    // The missing destination outranks the summary, and it is the only case that sets the warning.
    if (destinationCount == 0)
        return { QStringLiteral("Elige el disco de trabajo"), true };
    if (hasItems)
        return { ingestSummaryText(plan, destinationCount, fullVerify), false };
    return {};
}

QString ingestButtonTitle(const QList<PlannedFile> &plan)
{
    if (plan.isEmpty())
        return QStringLiteral("Importar");
    const qsizetype images = ingestImageCount(plan);
    return QStringLiteral("Importar ") + number(images)
        + (images == 1 ? QStringLiteral(" imagen") : QStringLiteral(" imágenes"));
}

bool ingestButtonEnabled(const QList<PlannedFile> &plan, int destinationCount, bool scanning)
{
    return !plan.isEmpty() && destinationCount > 0 && !scanning;
}

IngestLoadedPattern ingestLoadPattern(
    const QString &patternJSON, const std::optional<QString> &legacyPattern)
{
    IngestLoadedPattern loaded { NamePattern::defaultPattern(), false };
    if (const std::optional<NamePattern> stored = NamePattern::fromJSON(patternJSON))
        loaded.pattern = *stored;
    else if (legacyPattern && !legacyPattern->isEmpty())
        loaded.pattern = NamePattern::fromLegacy(*legacyPattern);
    // Compared by value, not by where the pattern came from: a stored or converted pattern equal
    // to the default gives false.
    loaded.store = loaded.pattern != NamePattern::defaultPattern();
    return loaded;
}

IngestCardSummary ingestCardSummary(
    const QList<IngestItem> &items, const QSet<QString> &history, bool historyDamaged)
{
    IngestCardSummary summary;
    summary.historyDamaged = historyDamaged;
    QSet<QString> groups;
    QSet<QString> cameras;
    for (const IngestItem &item : items) {
        // Images are counted by the items' group key here, whereas ingestImageCount works from the
        // planned files' paths.
        groups.insert(item.groupKey);
        summary.bytes += item.size;
        if (item.camera)
            cameras.insert(*item.camera);
        // Testing for an empty history first spares building a key for each item when nothing
        // could match.
        if (!history.isEmpty() && history.contains(item.historyKey()))
            ++summary.alreadyImported;
        // The first item sets both ends of the range, so later ones only have to widen it.
        if (!summary.dates) {
            summary.dates = std::pair(item.date, item.date);
        } else {
            summary.dates->first = std::min(summary.dates->first, item.date);
            summary.dates->second = std::max(summary.dates->second, item.date);
        }
    }
    summary.images = int(groups.size());
    summary.files = int(items.size());
    summary.cameras = QStringList(cameras.cbegin(), cameras.cend());
    // A QSet has no dependable order; without the sort the camera names could change places from
    // one call to the next.
    std::sort(summary.cameras.begin(), summary.cameras.end(),
        [](const QString &a, const QString &b) { return codePointLess(a, b); });
    return summary;
}

QString ingestDatesText(const IngestCardSummary &summary)
{
    if (!summary.dates)
        return {};
    const QString first = dayFormatter().string(summary.dates->first);
    const QString last = dayFormatter().string(summary.dates->second);
    // The formatted days are compared, not the times, so shots taken at 9:00 and 18:00 on one day
    // show that day once.
    return first == last ? first : first + QStringLiteral(" – ") + last;
}

QList<std::pair<QString, QString>> ingestCardSummaryRows(const IngestCardSummary &summary)
{
    QList<std::pair<QString, QString>> rows {
        { QStringLiteral("Imágenes"), number(summary.images) },
        { QStringLiteral("Archivos"), number(summary.files) },
        { QStringLiteral("Tamaño"), ThumbFields::fileSizeText(summary.bytes) },
    };
    if (summary.dates)
        rows.append({ QStringLiteral("Fechas"), ingestDatesText(summary) });
    if (!summary.cameras.isEmpty()) {
        rows.append(
            { summary.cameras.size() == 1 ? QStringLiteral("Cámara") : QStringLiteral("Cámaras"),
                summary.cameras.join(QStringLiteral(", ")) });
    }
    // The noun agrees with the count, as in every count the application writes: "1 archivo".
    if (summary.alreadyImported > 0)
        rows.append({ QStringLiteral("Ya importados"),
            number(summary.alreadyImported)
                + (summary.alreadyImported == 1 ? QStringLiteral(" archivo")
                                                : QStringLiteral(" archivos")) });
    if (summary.historyDamaged)
        rows.append({ QStringLiteral("Historial"), ingestDamagedHistoryText });
    return rows;
}

IngestFreeSpaceText ingestFreeSpaceText(qint64 freeBytes, qint64 neededBytes)
{
    // Exactly enough space raises no warning; only a real shortfall does.
    if (freeBytes < neededBytes)
        return { QStringLiteral("Falta espacio: ") + ThumbFields::fileSizeText(freeBytes)
                + QStringLiteral(" libres"),
            true };
    return { ThumbFields::fileSizeText(freeBytes) + QStringLiteral(" libres"), false };
}

QString ingestDestinationPreview(const QString &destPath, const QList<PlannedFile> &plan,
    const IngestOptions &options, const QDateTime &now)
{
    const QString root = destPath.isEmpty() ? QStringLiteral("Destino") : lastComponent(destPath);
    // With a plan the folder is read from the first relative path: "/media/work" and
    // "2024/05/a.NEF" give "work/2024/05/".
    const QString folder = plan.isEmpty() ? ingestFolderPath(now, options)
                                          : withoutLastComponent(plan.constFirst().relPath);
    // A file planned straight into the root has no folder, and joining the empty text would end
    // the line in "//".
    if (folder.isEmpty())
        return root + QLatin1Char('/');
    return root + QLatin1Char('/') + folder + QLatin1Char('/');
}

NameValues ingestSampleValues(const QList<IngestItem> &items, qint64 startNum, qint64 digits,
    const QString &session, const QDateTime &now)
{
    const QList<IngestGroup> groups = orderedIngestGroups(items);
    // Relies on no group being empty. The pointer leads into `groups`, which must therefore stay
    // alive and unchanged until the values are filled.
    const IngestItem *reference = groups.isEmpty() ? nullptr : &groups.constFirst().constFirst();
    NameValues values;
    values.date = reference ? reference->date : now;
    values.seq = startNum;
    values.digits = digits;
    // The reference shot's own camera comes first, then the first item in list order that names
    // one, and "Z6" only when none does.
    if (reference && reference->camera) {
        values.camera = reference->camera;
    } else {
        const auto withCamera = std::find_if(items.cbegin(), items.cend(),
            [](const IngestItem &item) { return item.camera.has_value(); });
        values.camera = withCamera != items.cend() ? *withCamera->camera : QStringLiteral("Z6");
    }
    values.original
        = reference ? withoutExtension(reference->fileName()) : QStringLiteral("DSC_0001");
    values.session = session.isEmpty() ? QStringLiteral("Sesion") : session;
    return values;
}

QString ingestExampleName(const QList<PlannedFile> &plan, const QList<IngestItem> &items,
    const IngestOptions &options, const QDateTime &now)
{
    if (!plan.isEmpty())
        return lastComponent(plan.constFirst().relPath);
    IngestOptions again = options;
    // Switching the skip off, along with the empty history passed to planIngest below, lets shots
    // imported before be planned again.
    again.skipImported = false;
    QList<IngestItem> shots = items;
    if (shots.isEmpty()) {
        IngestItem standIn;
        standIn.url = QStringLiteral("/DSC_0001.NEF");
        standIn.date = now.toUTC();
        standIn.camera = QStringLiteral("Z6");
        standIn.groupKey = QStringLiteral("/dsc_0001");
        shots.append(standIn);
    }
    const QList<PlannedFile> planned = planIngest(shots, again, {});
    // planIngest may still return nothing, and taking the first element of an empty list is not
    // allowed.
    return planned.isEmpty() ? QString() : lastComponent(planned.constFirst().relPath);
}

QList<std::pair<QString, QString>> ingestPreviewRows(const QList<PlannedFile> &plan)
{
    QList<std::pair<QString, QString>> rows;
    QSet<QString> shown;
    for (const PlannedFile &file : plan) {
        if (rows.size() == 4)
            break;
        // The first file of an image in plan order supplies both names of its row; its companions
        // are passed over and do not use up one of the four places.
        const QString base = withoutExtension(file.src);
        if (shown.contains(base))
            continue;
        shown.insert(base);
        rows.append({ lastComponent(file.src), lastComponent(file.relPath) });
    }
    return rows;
}

int ingestBadCount(const DestResult &dest)
{
    return dest.failed + dest.verifyBad;
}

IngestOutcome ingestOutcome(bool cancelled, const QStringList &errors,
    const QList<DestResult> &dests, const std::optional<bool> &verified)
{
    // A cancel is tested before the errors, so a cancelled run that also had failures is reported
    // as cancelled.
    if (cancelled)
        return IngestOutcome::cancelled;
    if (!errors.isEmpty())
        return IngestOutcome::problems;
    if (std::any_of(dests.cbegin(), dests.cend(),
            [](const DestResult &dest) { return dest.failed > 0 || dest.verifyBad > 0; }))
        return IngestOutcome::problems;
    // An absent `verified` means the same as false here: without a positive check the run counts
    // only as copied.
    return verified.value_or(false) ? IngestOutcome::verified : IngestOutcome::copied;
}

// The explanation tells the user whether the card may be formatted, and only the verified outcome
// says yes, so each text must stay with its own case.
IngestHeadline ingestHeadline(IngestOutcome outcome, int destCount)
{
    const bool two = destCount >= 2;
    switch (outcome) {
    case IngestOutcome::verified:
        return { QStringLiteral("checkmark.seal.fill"),
            two ? QStringLiteral("Las dos copias están hechas y verificadas")
                : QStringLiteral("Copia hecha y verificada"),
            QStringLiteral("Cada copia se ha leído de nuevo del disco y es idéntica, byte a byte, "
                           "al original de la tarjeta (SHA-256). Ya puedes formatear la "
                           "tarjeta.") };
    case IngestOutcome::copied:
        return { QStringLiteral("checkmark.circle.fill"),
            two ? QStringLiteral("Las dos copias están hechas") : QStringLiteral("Copia hecha"),
            QStringLiteral("Las copias tienen el tamaño correcto, pero no se han releído para "
                           "compararlas con la tarjeta. Si vas a formatear la tarjeta, pulsa "
                           "«Verificar ahora».") };
    case IngestOutcome::problems:
        return { QStringLiteral("exclamationmark.triangle.fill"),
            QStringLiteral("Importación con problemas"),
            QStringLiteral("Revisa abajo qué disco tiene errores. Las copias defectuosas se han "
                           "borrado: vuelve a importar y se copiarán solo esas. No formatees la "
                           "tarjeta todavía.") };
    case IngestOutcome::cancelled:
        return { QStringLiteral("xmark.circle.fill"), QStringLiteral("Importación cancelada"),
            QStringLiteral("Lo copiado hasta ahora se queda en los discos; lo que estaba a "
                           "medias se ha borrado. Al volver a importar se continúa donde se "
                           "dejó.") };
    }
    // Each enumerator returns above; this covers a value outside the enumeration.
    return {};
}

IngestPill ingestPill(const DestResult &dest, bool cancelled)
{
    // Errors come before the verified state: a destination that was checked but has bad files
    // shows their number, not the seal.
    const int bad = ingestBadCount(dest);
    if (bad == 1)
        return { QStringLiteral("1 error"), QStringLiteral("exclamationmark.triangle.fill") };
    if (bad > 1)
        return { number(bad) + QStringLiteral(" errores"),
            QStringLiteral("exclamationmark.triangle.fill") };
    // Tested before the cancel, so a destination whose check was done keeps its seal even in a
    // cancelled run.
    if (dest.verifiedDone)
        return { QStringLiteral("Correcta y verificada"), QStringLiteral("checkmark.seal.fill") };
    if (cancelled)
        return { QStringLiteral("Incompleta"), QStringLiteral("checkmark.circle.fill") };
    return { QStringLiteral("Correcta"), QStringLiteral("checkmark.circle.fill") };
}

QList<std::pair<QString, QString>> ingestCountRows(const DestResult &dest)
{
    QList<std::pair<QString, QString>> rows {
        { QStringLiteral("Copiadas ahora"), number(dest.copied) },
        { QStringLiteral("Ya estaban en el disco"), number(dest.skipped) },
        { QStringLiteral("Verificadas"),
            dest.verifiedDone
                ? number(dest.verifiedOK) + QStringLiteral(" de ") + number(dest.copied)
                : QStringLiteral("no") },
    };
    if (ingestBadCount(dest) > 0)
        rows.append({ QStringLiteral("Con errores"), number(ingestBadCount(dest)) });
    return rows;
}

QString ingestFileCountText(qint64 done, qint64 total)
{
    // `done` counts finished files, so the one in hand is the next: 0 of 5 reads "1 de 5", and 5
    // of 5 stays at 5.
    return number(std::min(done + 1, total)) + QStringLiteral(" de ") + number(total)
        + (total == 1 ? QStringLiteral(" archivo") : QStringLiteral(" archivos"));
}

QString ingestSpeedText(qint64 bytesDone, const QDateTime &phaseStart, const QDateTime &now)
{
    if (!phaseStart.isValid() || !now.isValid())
        return {};
    const double elapsed = double(phaseStart.msecsTo(now)) / 1000.0;
    // The first second would give a wild figure, and a clock set back gives a negative time; both
    // leave the text empty, as does exactly 1.0.
    if (!(elapsed > 1.0))
        return {};
    // 250,000,000 bytes in 2 seconds give "125 MB/s".
    return formatFixed(double(bytesDone) / elapsed / 1000000.0, 0) + QStringLiteral(" MB/s");
}

QString ingestLocationLine(const DestResult &dest)
{
    const QString clean = QDir::cleanPath(dest.root);
    // cleanPath has dropped a trailing "/", so the last section is the folder's name; "/" itself
    // is kept, as its last section would be empty.
    const QString last = clean == QLatin1String("/") ? clean : clean.section(QLatin1Char('/'), -1);
    return (dest.volume.isEmpty() ? last : dest.volume) + QStringLiteral(" › ") + last;
}

QString ingestRevealFolder(const DestResult &dest, const std::optional<QString> &resultFolder,
    const QList<DestResult> &dests)
{
    // Id 0 is taken as the work disk, where the result folder can be opened as it stands.
    if (dest.id == 0)
        return resultFolder.value_or(dest.root);
    if (dests.isEmpty() || !resultFolder)
        return dest.root;
    const QString result = QDir::cleanPath(*resultFolder);
    const QString base = QDir::cleanPath(dests.constFirst().root);
    if (!result.startsWith(base))
        return dest.root;
    // What follows the work root is carried over to this disk: "/mnt/work/2024/05" below
    // "/mnt/work" becomes "/mnt/bak/2024/05" for the root "/mnt/bak".
    QString rest = result.mid(base.size());
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    // The result folder is the work root itself, so its counterpart is this destination's root.
    if (rest.isEmpty())
        return dest.root;
    return QDir::cleanPath(dest.root + QLatin1Char('/') + rest);
}
