/*
 * Turns an errno value into wording for the user: a fixed table is searched first, and a number it
 * lacks gets the system's own message, so ENOSPC reads "no queda espacio en el disco".
 */
#include "platform/files/SystemErrorText.h"

#include <array>
#include <cerrno>

namespace {

struct ErrorRow
{
    int error;
    const char *text;
};

// The size is written out: a row added without raising 15 fails to compile, while a row removed
// leaves an entry with error 0 and a null text, which the check for 0 and below keeps from
// matching.
constexpr std::array<ErrorRow, 15> errorRows { {
    { EACCES, "no hay permiso de acceso" },
    { EPERM, "la operación no está permitida" },
    { EROFS, "el disco es de solo lectura" },
    { ENOSPC, "no queda espacio en el disco" },
    { EDQUOT, "se ha superado la cuota de disco" },
    { ENOENT, "no existe el archivo o la carpeta" },
    { EEXIST, "ya existe un elemento con ese nombre" },
    { ENOTDIR, "no es una carpeta" },
    { EISDIR, "es una carpeta" },
    { ENOTEMPTY, "la carpeta no está vacía" },
    { EBUSY, "el archivo o el disco está en uso" },
    { EXDEV, "no se puede mover de un disco a otro" },
    { EIO, "error de lectura o escritura en el disco" },
    { ENAMETOOLONG, "el nombre es demasiado largo" },
    // EOPNOTSUPP is the same number on Linux.
    { ENOTSUP, "el sistema de archivos no lo admite" },
} };

} // namespace

QString systemErrorText(int error)
{
    // Not an error number (and -1 would make Qt read errno).
    if (error <= 0)
        return QString();
    for (const ErrorRow &row : errorRows) {
        if (row.error == error)
            return QString::fromUtf8(row.text);
    }
    return qt_error_string(error);
}
