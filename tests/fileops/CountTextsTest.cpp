// Texts with a count agree with it: one image, one file, one photo to recover; several
// otherwise, and none (0) takes the plural too.

#include "fileops/FileOpsDialogs.h"
#include "fileops/RenameSheetModel.h"

#include <gtest/gtest.h>

// Each row holds whole sentences, since more than the noun changes with the count: the participle
// follows it (copiada, copiadas) and so does the closing pronoun. That pronoun also has a gender,
// feminine for the images of one note and masculine for the files of the other, so the two endings
// are not interchangeable.
TEST(CountTexts, TransfersAndTrashNotesAgreeWithTheirCount)
{
    const struct
    {
        qsizetype count;
        const char *images;
        const char *copied;
        const char *moved;
        const char *wholeNote;
        const char *filesNote;
    } cases[] = {
        { 0, "0 imágenes", "0 imágenes copiadas a «dst»", "0 imágenes movidas a «dst»",
            "Se incluyen sus RAW, JPG y .xmp. Puedes recuperarlas desde la Papelera.",
            "Los demás archivos de cada imagen se quedan, con sus marcas. Puedes recuperarlos "
            "desde la Papelera." },
        { 1, "1 imagen", "1 imagen copiada a «dst»", "1 imagen movida a «dst»",
            "Se incluyen sus RAW, JPG y .xmp. Puedes recuperarla desde la Papelera.",
            "Los demás archivos de cada imagen se quedan, con sus marcas. Puedes recuperarlo "
            "desde la Papelera." },
        { 2, "2 imágenes", "2 imágenes copiadas a «dst»", "2 imágenes movidas a «dst»",
            "Se incluyen sus RAW, JPG y .xmp. Puedes recuperarlas desde la Papelera.",
            "Los demás archivos de cada imagen se quedan, con sus marcas. Puedes recuperarlos "
            "desde la Papelera." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        // The literals hold accents and « » as UTF-8 bytes, so they are decoded explicitly before
        // the comparison.
        EXPECT_EQ(imagesCountText(c.count), QString::fromUtf8(c.images));
        EXPECT_EQ(transferDoneText(c.count, FileOpKind::copy, QStringLiteral("dst")),
            QString::fromUtf8(c.copied));
        EXPECT_EQ(transferDoneText(c.count, FileOpKind::move, QStringLiteral("dst")),
            QString::fromUtf8(c.moved));
        EXPECT_EQ(wholeImagesTrashNote(c.count), QString::fromUtf8(c.wholeNote));
        EXPECT_EQ(filesOfKindTrashNote(c.count), QString::fromUtf8(c.filesNote));
    }
}

// Verb and noun follow the number of images, while the bracket counts files and has a singular of
// its own. The bracket shows where the two numbers differ: 1 image with 2 files mentions the
// pairs, 2 images with 2 files does not.
TEST(CountTexts, TheRenameSummaryCountsItsFiles)
{
    const struct
    {
        int renamed;
        int files;
        const char *summary;
    } cases[] = {
        { 0, 1,
            "Se han renombrado 0 imágenes correctamente (1 archivo, con sus parejas RAW/JPG y "
            ".xmp). No ha habido ningún error y las marcas se han conservado." },
        { 1, 2,
            "Se ha renombrado 1 imagen correctamente (2 archivos, con sus parejas RAW/JPG y "
            ".xmp). No ha habido ningún error y las marcas se han conservado." },
        { 2, 2,
            "Se han renombrado 2 imágenes correctamente. No ha habido ningún error y las marcas "
            "se han conservado." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.files);
        RenameReport report;
        // Only the two counts are set, so the report lists no failures and the summary takes its
        // wording for a run without errors.
        report.renamed = c.renamed;
        report.files = c.files;
        EXPECT_EQ(RenameSheetModel::summary(report, c.renamed), QString::fromUtf8(c.summary));
    }
}
