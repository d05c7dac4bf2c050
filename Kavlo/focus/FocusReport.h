#pragma once

#include <QList>
#include <QString>

#include <functional>

// One photo of the focus report, made on the main thread: its file name, the file measured, its
// focus caption ("sin analizar" when it has none) and its colour label's name.
struct FocusReportItem
{
    QString name;
    QString previewURL;
    bool previewIsRaw = false;
    QString caption;
    QString label;

    bool operator==(const FocusReportItem &) const = default;
};

// The plain-text focus report of a list of photos, made off the main thread.
namespace FocusReport {

// The face lines of a file (Sharpness::faceDetail): one text whose line breaks are each followed
// by three spaces.
using Detail = std::function<QString(const QString &path, bool raw)>;

// "Informe de enfoque de Kavlo · n imágenes" ("1 imagen"), an empty line, then per item the line
// "name · caption · color: label" and its detail, indented by three spaces. Lines
// are joined with line feeds; no line feed at the end. Any thread.
QString text(const QList<FocusReportItem> &items, const Detail &detail);

// Where a finished report goes (main thread): the clipboard as plain text. Tools and tests
// that have no clipboard put their own receiver here.
using Receiver = std::function<void(const QString &text)>;
Receiver &receiver();

} // namespace FocusReport
