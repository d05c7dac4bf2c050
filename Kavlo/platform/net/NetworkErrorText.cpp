/*
 * Maps Qt's socket and request error codes to fixed Spanish phrases through two independent
 * switches, so nothing is stored and the calls may come in any order. Each function returns from
 * the matching case, and a code with no meaning of its own breaks out to a fallback phrase at the
 * end. Related request errors share one phrase, so the text alone does not identify the code.
 */
#include "platform/net/NetworkErrorText.h"

namespace NetworkErrorText {

// There is no default label, so a compiler that warns about unhandled enumeration values can point
// out one that a newer Qt adds; a default would hide it.
QString socket(QAbstractSocket::SocketError error)
{
    using E = QAbstractSocket::SocketError;
    switch (error) {
    case E::ConnectionRefusedError:
        return QStringLiteral("el otro equipo rechaza la conexión");
    // An orderly close by the peer is reported this way too, so the code need not mean a failure.
    case E::RemoteHostClosedError:
        return QStringLiteral("el otro equipo ha cerrado la conexión");
    case E::HostNotFoundError:
        return QStringLiteral("no se encuentra el servidor (revisa la dirección)");
    case E::SocketAccessError:
        return QStringLiteral("no hay permiso para usar ese puerto");
    case E::SocketResourceError:
        return QStringLiteral("el sistema no admite más conexiones abiertas ahora");
    case E::SocketTimeoutError:
        return QStringLiteral("la conexión ha tardado demasiado");
    case E::DatagramTooLargeError:
        return QStringLiteral("el paquete es demasiado grande para la red");
    case E::NetworkError:
        return QStringLiteral("hay un problema con la red (revisa la conexión)");
    case E::AddressInUseError:
        return QStringLiteral("el puerto está ocupado por otra app");
    case E::SocketAddressNotAvailableError:
        return QStringLiteral("esa dirección no es de este ordenador");
    case E::UnsupportedSocketOperationError:
        return QStringLiteral("este ordenador no admite esa conexión de red");
    case E::UnfinishedSocketOperationError:
        return QStringLiteral("la conexión aún está ocupada con otra operación");
    case E::ProxyAuthenticationRequiredError:
        return QStringLiteral("el proxy de la red pide usuario y contraseña");
    case E::SslHandshakeFailedError:
        return QStringLiteral("no se pudo cifrar la conexión");
    case E::ProxyConnectionRefusedError:
        return QStringLiteral("el proxy de la red rechaza la conexión");
    case E::ProxyConnectionClosedError:
        return QStringLiteral("el proxy de la red ha cortado la conexión");
    case E::ProxyConnectionTimeoutError:
        return QStringLiteral("el proxy de la red no responde");
    case E::ProxyNotFoundError:
        return QStringLiteral("no se encuentra el proxy de la red");
    case E::ProxyProtocolError:
        return QStringLiteral("el proxy de la red responde de una forma que no se entiende");
    // Qt reports this when an operation is tried in a state that does not permit it, so it
    // concerns the order of calls rather than the network.
    case E::OperationError:
        return QStringLiteral("la conexión no estaba lista para esa operación");
    case E::SslInternalError:
        return QStringLiteral("ha fallado el cifrado de la conexión");
    case E::SslInvalidUserDataError:
        return QStringLiteral("los datos del cifrado no son válidos");
    case E::TemporaryError:
        return QStringLiteral("la red no está disponible ahora (inténtalo de nuevo)");
    // The unknown code leaves the switch to reach the fallback below, which also catches a number
    // outside the enumeration.
    case E::UnknownSocketError:
        break;
    }
    return QStringLiteral("ha fallado la conexión de red");
}

QString reply(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    // The one case that yields an empty text, so a caller can take emptiness to mean success;
    // every other code gives a phrase.
    case E::NoError:
        return QString();
    case E::ConnectionRefusedError:
        return QStringLiteral("el servidor rechaza la conexión");
    case E::RemoteHostClosedError:
        return QStringLiteral("el servidor ha cortado la conexión");
    case E::HostNotFoundError:
        return QStringLiteral("no se encuentra el servidor (revisa la dirección)");
    case E::TimeoutError:
        return QStringLiteral("el servidor no ha respondido a tiempo");
    // QNetworkReply::abort() ends with this code, so a caller that aborts its own requests gets
    // this phrase too unless it filters the code out first.
    case E::OperationCanceledError:
        return QStringLiteral("se ha cancelado la petición");
    case E::SslHandshakeFailedError:
        return QStringLiteral("no se pudo establecer una conexión segura con el servidor");
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return QStringLiteral("no hay conexión a la red");
    case E::TooManyRedirectsError:
        return QStringLiteral("el servidor envía de una dirección a otra sin fin");
    case E::InsecureRedirectError:
        return QStringLiteral("el servidor envía a una dirección que no es segura");
    case E::ProxyConnectionRefusedError:
        return QStringLiteral("el proxy de la red rechaza la conexión");
    case E::ProxyConnectionClosedError:
        return QStringLiteral("el proxy de la red ha cortado la conexión");
    case E::ProxyNotFoundError:
        return QStringLiteral("no se encuentra el proxy de la red");
    case E::ProxyTimeoutError:
        return QStringLiteral("el proxy de la red no responde");
    case E::ProxyAuthenticationRequiredError:
        return QStringLiteral("el proxy de la red pide usuario y contraseña");
    case E::UnknownProxyError:
        return QStringLiteral("ha fallado el proxy de la red");
    // HTTP 403 and 405 arrive as these two codes.
    case E::ContentAccessDenied:
    case E::ContentOperationNotPermittedError:
        return QStringLiteral("el servidor no da permiso para esa petición");
    // HTTP 404 and 410, so a tile or page that never existed and one withdrawn read the same.
    case E::ContentNotFoundError:
    case E::ContentGoneError:
        return QStringLiteral("el servidor no tiene lo que se le pide");
    case E::AuthenticationRequiredError:
        return QStringLiteral("el servidor pide usuario y contraseña");
    // HTTP 409 arrives as the conflict code, and a 4xx status without a code of its own as
    // UnknownContentError.
    case E::ContentReSendError:
    case E::ContentConflictError:
    case E::UnknownContentError:
        return QStringLiteral("el servidor no ha aceptado la petición");
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
    case E::ProtocolFailure:
        return QStringLiteral("el servidor responde de una forma que no se entiende");
    // HTTP 500, 501 and 503 have codes of their own; other 5xx statuses such as 502 come as
    // UnknownServerError.
    case E::InternalServerError:
    case E::OperationNotImplementedError:
    case E::ServiceUnavailableError:
    case E::UnknownServerError:
        return QStringLiteral("el servidor tiene un problema (inténtalo más tarde)");
    case E::UnknownNetworkError:
        break;
    }
    // Keeps the text non-empty for UnknownNetworkError and for unlisted numbers, since an empty
    // one would read as NoError.
    return QStringLiteral("ha fallado la conexión de red");
}

} // namespace NetworkErrorText
