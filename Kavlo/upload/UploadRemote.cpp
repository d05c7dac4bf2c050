#include "upload/UploadRemote.h"

#include <QByteArray>

namespace UploadRemote {

namespace {

bool isControlScalar(char32_t c)
{
    return c < 0x20 || c == 0x7F || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Spaces, tabs and the other space separators off both ends.
QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool isAsciiAlphanumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The folder as given: "/" first when absolute, the components, and whether it is absolute.
struct Folder
{
    bool absolute = false;
    QStringList components;
};

Folder folderOf(const UploadWork &work)
{
    const QString cleaned = cleanRemoteFolder(work.remoteDir);
    return { cleaned.startsWith(QLatin1Char('/')), remoteFolderComponents(cleaned) };
}

QString encodedPath(const QStringList &components, const std::optional<QString> &name)
{
    QString path;
    for (const QString &component : components)
        path += QLatin1Char('/') + encodePathComponent(component);
    path += QLatin1Char('/');
    if (name)
        path += encodePathComponent(*name);
    return path;
}

} // namespace

QString replaceControlCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const QList<uint> scalars = text.toUcs4();
    for (const uint scalar : scalars) {
        if (isControlScalar(scalar))
            out += QLatin1Char('_');
        else
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&scalar), 1);
    }
    return out;
}

QString safeFileName(const QString &text)
{
    QString name = replaceControlCharacters(text);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    name = trimBlanks(name);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("_");
    return name;
}

QString uploadFileName(const QString &name)
{
    QString safe = safeFileName(name);
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    return safe.isEmpty() ? QStringLiteral("imagen") : safe;
}

QString cleanRemoteFolder(const QString &folder)
{
    QString cleaned = trimBlanks(replaceControlCharacters(folder));
    while (cleaned.endsWith(QLatin1Char('/')) && cleaned.size() >= 2)
        cleaned.chop(1);
    return cleaned;
}

QStringList remoteFolderComponents(const QString &cleanedFolder)
{
    QStringList components;
    const QStringList parts = cleanedFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part != QLatin1String("~") && part != QLatin1String(".") && part != QLatin1String(".."))
            components.append(part);
    }
    return components;
}

QString encodePathComponent(const QString &component)
{
    return QString::fromLatin1(component.toUtf8().toPercentEncoding("!$&'()*+,=:@"));
}

QString urlHost(const QString &host)
{
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (host.contains(QLatin1Char(':')) && !bracketed)
        return QLatin1Char('[') + host + QLatin1Char(']');
    return host;
}

QString uploadURL(const UploadWork &work, const std::optional<QString> &name)
{
    const QString scheme
        = work.proto == UploadProto::ftpsImplicit ? QStringLiteral("ftps") : QStringLiteral("ftp");
    const Folder folder = folderOf(work);
    const QString prefix = folder.absolute ? QStringLiteral("/%2F") : QString();
    return scheme + QStringLiteral("://") + urlHost(work.host) + QLatin1Char(':')
        + QString::number(work.port) + prefix + encodedPath(folder.components, name);
}

QString sftpURL(const UploadWork &work, const std::optional<QString> &name)
{
    const Folder folder = folderOf(work);
    const QString prefix = folder.absolute ? QString() : QStringLiteral("/~");
    return QStringLiteral("sftp://") + urlHost(work.host) + QLatin1Char(':')
        + QString::number(work.port) + prefix + encodedPath(folder.components, name);
}

QString sftpRemotePath(const UploadWork &work, const QString &name)
{
    const Folder folder = folderOf(work);
    const QString path = (folder.components + QStringList { name }).join(QLatin1Char('/'));
    return folder.absolute ? QLatin1Char('/') + path : path;
}

QString sftpQuote(const QString &text)
{
    QString quoted = replaceControlCharacters(text);
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

std::optional<QString> validateUploadWork(const UploadWork &work)
{
    const QString badHost = QStringLiteral("la dirección del servidor no es válida");
    if (work.host.isEmpty() || work.host.startsWith(QLatin1Char('-')))
        return badHost;
    for (const QChar c : work.host) {
        if (!isAsciiAlphanumeric(c) && !QStringLiteral(".-_:[]%").contains(c))
            return badHost;
    }
    if (work.user.startsWith(QLatin1Char('-')))
        return QStringLiteral("el usuario no es válido");
    for (const QChar c : work.user) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("el usuario no es válido");
    }
    for (const QChar c : work.password) {
        if (c.unicode() == 0 || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return QStringLiteral("la contraseña no puede llevar saltos de línea");
    }
    return std::nullopt;
}

QString curlErrorText(int code, const QString &detail)
{
    switch (code) {
    case 6:
        return QStringLiteral("no se encuentra el servidor (revisa la dirección)");
    case 7:
        return QStringLiteral("el servidor no responde en ese puerto");
    case 9:
    case 78:
        return QStringLiteral("la carpeta no existe (se creará al enviar) o no tienes permiso");
    case 25:
        return QStringLiteral("el servidor no deja subir el archivo (permisos o espacio)");
    case 28:
        return QStringLiteral("la conexión se ha quedado parada demasiado tiempo");
    case 35:
    case 60:
        return QStringLiteral("el certificado del servidor no es válido (caducado, autofirmado o "
                              "una conexión interceptada). Confírmalo con quien gestiona el "
                              "servidor antes de desactivar «Comprobar el certificado»");
    case 64:
        return QStringLiteral("el servidor no admite FTPS (prueba con FTP)");
    case 67:
        return QStringLiteral("usuario o contraseña incorrectos");
    default:
        break;
    }
    return detail.isEmpty() ? QStringLiteral("error ") + QString::number(code) : detail;
}

QString sftpErrorText(int code, const QString &detail, bool check)
{
    switch (code) {
    case 7:
    case 28:
        return QStringLiteral("el servidor no responde en ese puerto");
    case 60:
        return QStringLiteral("la huella del servidor ha cambiado (posible suplantación)");
    case 78:
        if (check)
            return QStringLiteral("conecta bien, pero la carpeta no existe (se creará al enviar)");
        break;
    default:
        break;
    }
    return curlErrorText(code, detail);
}

bool listingShows(const QString &listing, const QString &name, qint64 size)
{
    const QString count = QString::number(size);
    const QStringList lines = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (!line.endsWith(QLatin1Char(' ') + name))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.contains(count))
            return true;
    }
    return false;
}

} // namespace UploadRemote
