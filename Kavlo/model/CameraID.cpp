/*
 * Turns a metadata record into one text key, taking make, model and serial in that fixed order and
 * trimming each.
 */
#include "model/CameraID.h"

#include <QStringList>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedOfBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

std::optional<QString> cameraID(const std::optional<PhotoMeta> &meta)
{
    if (!meta)
        return std::nullopt;
    QStringList parts;
    for (const std::optional<QString> &part : { meta->make, meta->model, meta->serial }) {
        if (!part)
            continue;
        const QString trimmed = trimmedOfBlanks(*part);
        // Skipping empty parts leaves no stray separator: make "Canon", a blank model and serial
        // "S" give "Canon|S".
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('|'));
}
