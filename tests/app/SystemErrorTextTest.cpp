// The system errors a file operation meets, in Spanish, and one real failure reaching the
// user's toast in those words.

#include "MenuTestSupport.h"

#include "model/Toast.h"
#include "navigation/FolderActions.h"
#include "navigation/FolderDialogs.h"
#include "platform/files/SystemErrorText.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <cstring>
#include <optional>

TEST(SystemErrorText, FileErrorsReadInSpanishAndOthersAsTheSystemSaysThem)
{
    struct Case
    {
        int error;
        const char *text;
    };
    const Case cases[] = {
        { EACCES, "no hay permiso de acceso" },
        { EPERM, "la operación no está permitida" },
        { EROFS, "el disco es de solo lectura" },
        { ENOSPC, "no queda espacio en el disco" },
        { EDQUOT, "se ha superado la cuota de disco" },
        { ENOENT, "no existe el archivo o la carpeta" },
        { EEXIST, "ya existe un elemento con ese nombre" },
        // A folder where a file was expected, as a folder named like a photo gives.
        { EISDIR, "es una carpeta" },
        { ENOTEMPTY, "la carpeta no está vacía" },
        { EBUSY, "el archivo o el disco está en uso" },
        { EXDEV, "no se puede mover de un disco a otro" },
        { EIO, "error de lectura o escritura en el disco" },
        { ENAMETOOLONG, "el nombre es demasiado largo" },
        { ENOTSUP, "el sistema de archivos no lo admite" },
        { EOPNOTSUPP, "el sistema de archivos no lo admite" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(systemErrorText(c.error), QString::fromUtf8(c.text));
    }
    // Any other error as the system words it; no error, no text.
    EXPECT_EQ(systemErrorText(EMLINK), QString::fromLocal8Bit(std::strerror(EMLINK)));
    EXPECT_TRUE(systemErrorText(0).isEmpty());
    // -1 is no error number (Qt would read errno for it).
    errno = EACCES;
    EXPECT_TRUE(systemErrorText(-1).isEmpty());
}

TEST_F(MenuTest, AFolderThatCannotBeMadeSaysWhyInSpanish)
{
    // The parent is gone by the time the name is typed: mkdir fails with ENOENT, for root too.
    const QString parent = m_dir.mkdir(QStringLiteral("se irá"));
    FolderDialogs::install(
        [](const FolderDialogs::NameQuestion &, const FolderDialogs::NameAnswer &answer) {
            answer(QStringLiteral("Selección"));
        },
        {});
    ASSERT_TRUE(QDir(parent).removeRecursively());
    std::optional<QString> made = QStringLiteral("not called");
    FolderActions::createFolder(
        *m_state, parent, [&made](const std::optional<QString> &folder) { made = folder; });
    FolderDialogs::install({}, {});

    EXPECT_FALSE(made);
    ASSERT_TRUE(m_state->toast());
    EXPECT_EQ(m_state->toast()->message,
        QStringLiteral("No se pudo crear la carpeta: no existe el archivo o la carpeta"));
}
