// The reasons of failed file operations, in the user's words.

#include "platform/files/SystemErrorText.h"

#include <cerrno>

#include <gtest/gtest.h>

TEST(SystemErrorText, TheFileErrorsUsersMeetReadInSpanish)
{
    struct Case
    {
        int error;
        const char *text;
    };
    const Case cases[] = {
        { EACCES, "no hay permiso de acceso" },
        { ENOENT, "no existe el archivo o la carpeta" },
        { ENOSPC, "no queda espacio en el disco" },
        // A folder where a file was expected, as a folder named like a photo gives.
        { EISDIR, "es una carpeta" },
        { ENOTEMPTY, "la carpeta no está vacía" },
        { EBUSY, "el archivo o el disco está en uso" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(systemErrorText(c.error), QString::fromUtf8(c.text)) << c.error;
    // No error, no text; one without words of its own keeps the system's.
    EXPECT_TRUE(systemErrorText(0).isEmpty());
    EXPECT_FALSE(systemErrorText(ENOTTY).isEmpty());
}
