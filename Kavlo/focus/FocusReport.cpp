/*
 * Assembles the report as a list of lines joined at the end, and keeps the replaceable function
 * that delivers it.
 */
#include "focus/FocusReport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

namespace FocusReport {

QString text(const QList<FocusReportItem> &items, const Detail &detail)
{
    const QString indent = QStringLiteral("   ");
    QStringList lines;
    // Room for the heading, the empty line and two entries per item.
    lines.reserve(2 + 2 * items.size());
    lines.append(QStringLiteral("Informe de enfoque de Kavlo · ") + QString::number(items.size())
        + (items.size() == 1 ? QStringLiteral(" imagen") : QStringLiteral(" imágenes")));
    lines.append(QString());
    for (const FocusReportItem &item : items) {
        lines.append(item.name + QStringLiteral(" · ") + item.caption + QStringLiteral(" · color: ")
            + item.label);
        // The detail indents its own further lines (Sharpness::faceDetail).
        lines.append(indent + detail(item.previewURL, item.previewIsRaw));
    }
    return lines.join(QLatin1Char('\n'));
}

Receiver &receiver()
{
    // Created on the first call and returned by reference, so assigning to the result changes the
    // destination for all later reports. Without a QGuiApplication the cast gives null and the
    // default drops the text.
    static Receiver value = [](const QString &report) {
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            gui->clipboard()->clear(QClipboard::Clipboard);
            gui->clipboard()->setText(report, QClipboard::Clipboard);
        }
    };
    return value;
}

} // namespace FocusReport
