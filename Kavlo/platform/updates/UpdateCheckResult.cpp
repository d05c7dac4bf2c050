/*
 * Builds the three outcomes of a check and turns errors into text. The factories fill only the
 * fields their outcome uses and leave the others at their defaults, so outcome has to be read
 * first. Messages and machine names both come from one table, searched by entry; failureText adds
 * the network's reason to the message.
 */
#include "platform/updates/UpdateCheckResult.h"

namespace {

struct ErrorText
{
    UpdateCheckError error;
    const char *raw;
    const char *message;
};

// The one table of the errors' names and messages.
constexpr ErrorText kErrors[] = {
    { UpdateCheckError::badKey, "badKey",
        "La clave para comprobar las actualizaciones no es válida." },
    { UpdateCheckError::badVersion, "badVersion",
        "No se sabe qué versión de Kavlo tienes instalada." },
    { UpdateCheckError::insecureAddress, "insecureAddress",
        "La dirección de las actualizaciones no es segura (https)." },
    { UpdateCheckError::insecureRedirect, "insecureRedirect",
        "El servidor de actualizaciones envió a una dirección que no es segura." },
    { UpdateCheckError::untrustedCertificate, "untrustedCertificate",
        "El certificado del servidor de actualizaciones no es de confianza." },
    { UpdateCheckError::network, "network",
        "No se pudo conectar con el servidor de actualizaciones." },
    { UpdateCheckError::timedOut, "timedOut",
        "El servidor de actualizaciones no respondió a tiempo." },
    { UpdateCheckError::serverError, "serverError",
        "El servidor de actualizaciones respondió con un error." },
    { UpdateCheckError::tooLarge, "tooLarge", "La lista de versiones es demasiado grande." },
    { UpdateCheckError::missingSignature, "missingSignature",
        "La lista de versiones no está firmada." },
    { UpdateCheckError::badSignature, "badSignature",
        "La firma de la lista de versiones no es válida." },
    { UpdateCheckError::unreadableFeed, "unreadableFeed",
        "La lista de versiones no se puede leer." },
};

// Each UpdateCheckError needs its row in the table: a value without one runs past the loop into
// Q_UNREACHABLE, which is undefined behaviour in a release build and not a reported error.
const ErrorText &entry(UpdateCheckError error)
{
    for (const ErrorText &text : kErrors) {
        if (text.error == error)
            return text;
    }
    Q_UNREACHABLE();
}

} // namespace

UpdateCheckResult UpdateCheckResult::found(const QString &version, const QUrl &page)
{
    UpdateCheckResult result;
    result.outcome = Outcome::found;
    result.version = version;
    result.page = page;
    return result;
}

UpdateCheckResult UpdateCheckResult::none()
{
    // The member defaults already say none.
    return {};
}

UpdateCheckResult UpdateCheckResult::failed(UpdateCheckError error, const QString &reason)
{
    UpdateCheckResult result;
    result.outcome = Outcome::failed;
    result.error = error;
    result.reason = reason;
    return result;
}

QString UpdateCheckResult::failureText() const
{
    if (reason.isEmpty())
        return message(error);
    // The message ends in its own full stop, and the reason is expected without one: "el servidor
    // rechaza la conexión" gives "… Motivo: el servidor rechaza la conexión."
    return message(error) + QStringLiteral(" Motivo: ") + reason + QLatin1Char('.');
}

QString UpdateCheckResult::message(UpdateCheckError error)
{
    // The messages hold accented letters, so they are read as UTF-8; the machine names are plain
    // ASCII.
    return QString::fromUtf8(entry(error).message);
}

QString UpdateCheckResult::rawValue(UpdateCheckError error)
{
    return QString::fromLatin1(entry(error).raw);
}
