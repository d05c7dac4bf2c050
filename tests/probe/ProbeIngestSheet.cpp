// The import sheet's starting size.
//
//   ingest sheetsize [WxH]
//       {"width","height"} of the sheet on a screen whose visible frame is W × H points; without
//       a frame, as when there is no screen at all.

#include "ProbeRegistry.h"

#include "ingest/IngestSheetSize.h"

#include <QJsonObject>
#include <QRegularExpression>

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
    printJson(QJsonObject { { QStringLiteral("width"), size.width() },
                            { QStringLiteral("height"), size.height() } });
    return 0;
}
