// The import sheet's starting size, and what its panes show for a source.
//
//   ingest sheetsize [WxH]
//       {"width","height"} of the sheet on a screen whose visible frame is W × H points; without
//       a frame, as when there is no screen at all.
//   ingest sheet SOURCE [--dest DIR] [--backup DIR] [ingest plan's options] [--no-verify]
//       What the sheet shows for the scanned SOURCE against the environment's import history,
//       with DIR as the work folder and a backup folder (which turns the backup on):
//       {"bar","button","enabled","folderLine","example","preview":[[from,to]...],
//        "card":{"images","files","dates","cameras","alreadyImported"}}. "bar" is the bottom
//       bar's text: the warning, the summary or "".

#include "ProbeRegistry.h"

#include "ingest/ImportHistory.h"
#include "ingest/IngestScan.h"
#include "ingest/IngestSheetSize.h"
#include "ingest/IngestSheetTexts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

std::optional<IngestOptions> ingestPlanOptions(const QStringList &arguments); // ProbeIngest.cpp

int ingestSheetSizeCommand(const QStringList &arguments)
{
    std::optional<QSize> frame;
    if (arguments.size() > 1)
        return fail(QStringLiteral("ingest sheetsize [WxH]"), 2);
    if (arguments.size() == 1) {
        static const QRegularExpression form(QStringLiteral("^(\\d{1,6})x(\\d{1,6})$"));
        const QRegularExpressionMatch match = form.match(arguments.first());
        if (!match.hasMatch())
            return fail(QStringLiteral("ingest sheetsize [WxH]"), 2);
        frame = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    const QSize size = ingestSheetSize(frame);
    printJson(QJsonObject {
        { QStringLiteral("width"), size.width() }, { QStringLiteral("height"), size.height() } });
    return 0;
}

int ingestSheetCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--dest"), QStringLiteral("--backup"),
        QStringLiteral("--structure"), QStringLiteral("--session"), QStringLiteral("--pattern"),
        QStringLiteral("--start"), QStringLiteral("--digits") };
    const QStringList positional = positionalArguments(arguments, valued);
    const std::optional<IngestOptions> options = ingestPlanOptions(arguments);
    if (positional.size() != 1 || !options)
        return fail(QStringLiteral("usage: ingest sheet SOURCE [--dest DIR] [--backup DIR] "
                                   "[ingest plan's options] [--no-verify]"),
            2);
    const QString dest = optionValue(arguments, QStringLiteral("--dest"));
    const QString backup = optionValue(arguments, QStringLiteral("--backup"));
    const bool verify = !hasFlag(arguments, QStringLiteral("--no-verify"));
    const QList<IngestItem> items = scanIngestItems(positional.first(),
        hasFlag(arguments, QStringLiteral("--no-video")) ? IngestVideo::leaveOut
                                                         : IngestVideo::include);
    const QSet<QString> history = ImportHistory::load();
    const QList<PlannedFile> plan = planIngest(items, *options, history);
    const QStringList destinations = ingestDestinations(dest, !backup.isEmpty(), backup);

    QJsonArray preview;
    for (const auto &[from, to] : ingestPreviewRows(plan))
        preview.append(QJsonArray { from, to });
    const IngestCardSummary card = ingestCardSummary(items, history);
    printJson(QJsonObject {
        { QStringLiteral("bar"),
            ingestBar(plan, !items.isEmpty(), int(destinations.size()), verify).text },
        { QStringLiteral("button"), ingestButtonTitle(plan) },
        { QStringLiteral("enabled"), ingestButtonEnabled(plan, int(destinations.size()), false) },
        { QStringLiteral("folderLine"),
            ingestDestinationPreview(dest, plan, *options, QDateTime::currentDateTime()) },
        { QStringLiteral("example"),
            ingestExampleName(plan, items, *options, QDateTime::currentDateTime()) },
        { QStringLiteral("preview"), preview },
        { QStringLiteral("card"),
            QJsonObject { { QStringLiteral("images"), card.images },
                { QStringLiteral("files"), card.files },
                { QStringLiteral("dates"), ingestDatesText(card) },
                { QStringLiteral("cameras"), QJsonArray::fromStringList(card.cameras) },
                { QStringLiteral("alreadyImported"), card.alreadyImported } } },
    });
    return 0;
}
