/*
 * Builds the Spanish texts of the copy, move and trash messages and passes questions to whatever
 * callbacks the program has installed. The two callbacks sit in function-local statics that
 * install() replaces together; ask() and chooseFolder() look them up on each call and decline at
 * once when theirs is empty. The conflict question and the error summary both go through ask(),
 * which reports the choice as a button index.
 */
#include "fileops/FileOpsDialogs.h"

namespace {

constexpr qsizetype kSummaryLines = 12;

// Returns a reference so that install() can assign in place; until then the std::function is empty
// and tests false.
FileOpsDialogs::Asker &asker()
{
    static FileOpsDialogs::Asker installed;
    return installed;
}

FileOpsDialogs::FolderChooser &folderChooser()
{
    static FileOpsDialogs::FolderChooser installed;
    return installed;
}

} // namespace

QString ConflictModes::rawValue(ConflictMode mode)
{
    switch (mode) {
    case ConflictMode::keepBoth:
        return QStringLiteral("keepBoth");
    case ConflictMode::overwrite:
        return QStringLiteral("overwrite");
    case ConflictMode::skip:
        return QStringLiteral("skip");
    }
    return QString();
}

// Compares against rawValue() so the spellings stay in one place. The match is exact, letter case
// included: "Skip" gives none. A new mode has to join this list as well as the switch.
std::optional<ConflictMode> ConflictModes::fromRaw(const QString &raw)
{
    for (const ConflictMode mode :
        { ConflictMode::keepBoth, ConflictMode::overwrite, ConflictMode::skip }) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString imagesCountText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 imagen")
                      : QString::number(count) + QStringLiteral(" imágenes");
}

QString transferDoneText(qsizetype count, FileOpKind kind, const QString &destinationName)
{
    const bool one = count == 1;
    const QString done = kind == FileOpKind::copy
        ? (one ? QStringLiteral(" copiada") : QStringLiteral(" copiadas"))
        : (one ? QStringLiteral(" movida") : QStringLiteral(" movidas"));
    return imagesCountText(count) + done + QStringLiteral(" a «") + destinationName
        + QStringLiteral("»");
}

QString wholeImagesTrashNote(qsizetype count)
{
    return QStringLiteral("Se incluyen sus RAW, JPG y .xmp. Puedes ")
        + (count == 1 ? QStringLiteral("recuperarla") : QStringLiteral("recuperarlas"))
        + QStringLiteral(" desde la Papelera.");
}

QString filesOfKindTrashNote(qsizetype fileCount)
{
    return QStringLiteral("Los demás archivos de cada imagen se quedan, con sus marcas. Puedes ")
        + (fileCount == 1 ? QStringLiteral("recuperarlo") : QStringLiteral("recuperarlos"))
        + QStringLiteral(" desde la Papelera.");
}

void FileOpsDialogs::install(Asker ask, FolderChooser chooser)
{
    // Both are replaced on every call, so installing an asker alone clears an earlier chooser.
    asker() = std::move(ask);
    folderChooser() = std::move(chooser);
}

void FileOpsDialogs::chooseFolder(const FolderPanel &panel, const FolderAnswer &answer)
{
    // Here the answer arrives before this function returns, so callers must be ready for it at
    // that point.
    if (!folderChooser()) {
        answer(std::nullopt);
        return;
    }
    folderChooser()(panel, answer);
}

void FileOpsDialogs::ask(const Question &question, const Answer &answer)
{
    if (!asker()) {
        answer(-1);
        return;
    }
    asker()(question, answer);
}

FileOpsDialogs::Question FileOpsDialogs::conflictQuestion(int count)
{
    Question question;
    question.message = count == 1
        ? QStringLiteral("1 imagen ya existe en el destino")
        : QString::number(count) + QStringLiteral(" imágenes ya existen en el destino");
    question.informativeText = QStringLiteral(
        "«Mantener ambas» añade -1, -2… al nombre. «Reemplazar» envía los archivos existentes a "
        "la Papelera.");
    // askConflictPolicy() reads these by position, so a change of order here needs the same change
    // in its switch.
    question.buttons = { QStringLiteral("Mantener ambas"), QStringLiteral("Omitir"),
        QStringLiteral("Reemplazar"), QStringLiteral("Cancelar") };
    return question;
}

void FileOpsDialogs::askConflictPolicy(
    int count, const std::function<void(std::optional<ConflictMode>)> &answer)
{
    // The callback is captured by copy because the answer may come after this function has
    // returned.
    ask(conflictQuestion(count), [answer](int button) {
        switch (button) {
        case 0:
            answer(ConflictMode::keepBoth);
            return;
        case 1:
            answer(ConflictMode::skip);
            return;
        case 2:
            answer(ConflictMode::overwrite);
            return;
        // "Cancelar" (3) and a closed alert (-1) both end here.
        default:
            answer(std::nullopt);
        }
    });
}

FileOpsDialogs::Question FileOpsDialogs::errorSummary(const QStringList &lines)
{
    Question question;
    question.message = lines.size() == 1
        ? QStringLiteral("Hubo 1 error")
        : QStringLiteral("Hubo ") + QString::number(lines.size()) + QStringLiteral(" errores");
    // With 13 failures the text shows 12 lines and "…", while the message still counts 13.
    question.informativeText = lines.mid(0, kSummaryLines).join(QLatin1Char('\n'));
    if (lines.size() > kSummaryLines)
        question.informativeText += QStringLiteral("\n…");
    return question;
}

void FileOpsDialogs::showErrorSummary(const QStringList &lines)
{
    ask(errorSummary(lines), [](int) {});
}
