/*
 * Turns the text of a desktop file into a DesktopEntry, and an entry into running processes.
 * read() loads the bytes for parse(), which fills the fields without judging them: an entry with
 * no Exec still comes back, and canOpenFiles() refuses it later. Backslashes are undone in two
 * passes, first the format's own escapes in parse(), then those inside quotes in splitExec().
 * canOpenFiles() and commandLines() both rely on splitExec(), so they refuse the same malformed
 * lines, and start() runs what commandLines() builds.
 */
#include "platform/workspace/DesktopEntry.h"

#include "platform/files/FileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr qint64 kMaxFileSize = 1024 * 1024;

// A string value with the escapes of the desktop file format undone: \s \n \t \r \\.
QString unescapeValue(QStringView value)
{
    // Two characters of input give one or two of output, so the reserved size is always enough.
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            // Not an escape of the format (the Exec line's own, or "\;" in lists): kept.
            out.append(QLatin1Char('\\'));
            // Keeping both characters matters for Exec: \" must reach splitExec() whole. A dollar
            // sign written \\$ in the file becomes \$ here, and $ once splitExec() reads it inside
            // quotes.
            out.append(next);
        }
    }
    return out;
}

// A list value: items separated by ";" ("\;" stands for a semicolon in an item).
QStringList listValue(QStringView value)
{
    // The list is cut before the other escapes are undone, item by item. For example a\;b;c; gives
    // "a;b" and "c".
    QStringList items;
    QString item;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char(';')) {
            item.append(QLatin1Char(';'));
            ++i;
        } else if (c == QLatin1Char(';')) {
            // Empty items are dropped, so neither ";;" nor the usual closing semicolon adds one.
            if (!item.isEmpty())
                items.append(unescapeValue(item));
            item.clear();
        } else {
            item.append(c);
        }
    }
    // The last item counts even without a semicolon after it.
    if (!item.isEmpty())
        items.append(unescapeValue(item));
    return items;
}

bool isTrue(const QString &value)
{
    // The match is exact: "True" and "1" count as false.
    return value == QLatin1String("true");
}

bool programExists(const QString &program)
{
    if (program.isEmpty())
        return false;
    // A name with a slash must be an absolute path to an executable file; a relative one is
    // refused, since its meaning would depend on the current folder. A bare name is looked up in
    // PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isAbsolute() && info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString fileURL(const QString &path)
{
    return FileNames::toUrl(path).toString(QUrl::FullyEncoded);
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString &path, const QString &id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return std::nullopt;
    // The read is bounded too, so a file that grows after the size check still cannot bring in
    // more than the limit.
    return parse(file.read(kMaxFileSize), path, id);
}

std::optional<DesktopEntry> DesktopEntry::parse(
    const QByteArray &text, const QString &path, const QString &id)
{
    DesktopEntry entry;
    entry.path = path;
    entry.id = id;
    // inEntry follows the group being read, while seenEntry remembers that the right group
    // appeared at all. Keys of other groups are skipped, so the Name and Exec of a "[Desktop
    // Action ...]" group do not overwrite the application's own.
    bool inEntry = false;
    bool seenEntry = false;
    QString name;
    QString nameEs;
    QString nameEsES;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = QStringView(line).trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            inEntry = trimmed == QLatin1String("[Desktop Entry]");
            seenEntry = seenEntry || inEntry;
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and with an empty key (0). Only the first "=" separates, so
        // Exec=env A=b app keeps "env A=b app" as its value.
        if (equals <= 0)
            continue;
        const QString key = trimmed.left(equals).trimmed().toString();
        const QStringView value = trimmed.mid(equals + 1).trimmed();
        // When a key is repeated, the last one wins. Values are trimmed before they are unescaped,
        // so a leading space written as \s survives.
        if (key == QLatin1String("Type"))
            entry.type = unescapeValue(value);
        else if (key == QLatin1String("Name"))
            name = unescapeValue(value);
        else if (key == QLatin1String("Name[es]"))
            nameEs = unescapeValue(value);
        else if (key == QLatin1String("Name[es_ES]"))
            nameEsES = unescapeValue(value);
        else if (key == QLatin1String("Exec"))
            entry.exec = unescapeValue(value);
        else if (key == QLatin1String("TryExec"))
            entry.tryExec = unescapeValue(value);
        else if (key == QLatin1String("Icon"))
            entry.icon = unescapeValue(value);
        else if (key == QLatin1String("Path"))
            entry.workingDirectory = unescapeValue(value);
        else if (key == QLatin1String("MimeType"))
            entry.mimeTypes = listValue(value);
        else if (key == QLatin1String("NoDisplay"))
            entry.noDisplay = isTrue(value.toString());
        else if (key == QLatin1String("Hidden"))
            entry.hidden = isTrue(value.toString());
        else if (key == QLatin1String("Terminal"))
            entry.terminal = isTrue(value.toString());
    }
    if (!seenEntry)
        return std::nullopt;
    // An empty translation counts as absent. The choice waits until here because the keys may come
    // in any order.
    entry.name = !nameEsES.isEmpty() ? nameEsES : !nameEs.isEmpty() ? nameEs : name;
    return entry;
}

bool DesktopEntry::canOpenFiles() const
{
    // The checks on the fields come first, since looking for a program touches the disk. noDisplay
    // is not consulted: an entry kept out of the menus can still open files.
    if (type != QLatin1String("Application") || hidden || terminal)
        return false;
    if (!tryExec.isEmpty() && !programExists(tryExec))
        return false;
    const std::optional<QStringList> arguments = splitExec(exec);
    // first() needs no check of its own, because splitExec() never returns an empty list.
    return arguments && programExists(arguments->first());
}

std::optional<QStringList> DesktopEntry::splitExec(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted argument from mere blanks: app "" x gives three arguments, the second
    // one empty, while extra spaces give none.
    bool hasArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()
                && QStringView(u"\"`$\\").contains(exec.at(i + 1))) {
                current.append(exec.at(++i));
            } else {
                current.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            // A quote does not end the argument before it, so a"b c"d is the single argument "ab
            // cd".
            inQuotes = true;
            hasArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (hasArgument)
                arguments.append(current);
            current.clear();
            hasArgument = false;
        } else {
            current.append(c);
            hasArgument = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (hasArgument)
        arguments.append(current);
    // The first argument is the program, so a line that is blank or begins with "" is refused.
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return std::nullopt;
    return arguments;
}

QList<QStringList> DesktopEntry::commandLines(const QStringList &files) const
{
    const std::optional<QStringList> split = splitExec(exec);
    if (!split)
        return {};
    // Whether the line takes all files at once, one at a time, or names none (then each file
    // is added at its end, as the desktops do).
    bool takesList = false;
    // %F and %U count only as whole arguments, because expand() drops them inside longer ones; %f
    // and %u count anywhere, as in --file=%f.
    bool takesOne = false;
    for (const QString &argument : *split) {
        if (argument == QLatin1String("%F") || argument == QLatin1String("%U"))
            takesList = true;
        for (qsizetype i = 0; i + 1 < argument.size(); ++i) {
            if (argument.at(i) != QLatin1Char('%'))
                continue;
            const QChar code = argument.at(i + 1);
            if (code == QLatin1Char('f') || code == QLatin1Char('u'))
                takesOne = true;
            // Steps over the code as well, so that %%f is read as a percent sign and an "f", not
            // as %f.
            ++i;
        }
    }

    // Builds one command line for the files in `chosen`: all of them for a list line, a single one
    // otherwise, or none.
    const auto expand = [&](const QStringList &chosen) {
        QStringList command;
        for (const QString &argument : *split) {
            if (argument == QLatin1String("%F")) {
                // One argument of the line becomes as many as there are files, so names with
                // spaces need no quoting.
                command += chosen;
                continue;
            }
            if (argument == QLatin1String("%U")) {
                for (const QString &file : chosen)
                    command.append(fileURL(file));
                continue;
            }
            if (argument == QLatin1String("%i")) {
                if (!icon.isEmpty())
                    command << QStringLiteral("--icon") << icon;
                continue;
            }
            QString expanded;
            bool dropped = false;
            for (qsizetype i = 0; i < argument.size(); ++i) {
                const QChar c = argument.at(i);
                // A percent sign at the end of an argument has no code after it and is kept.
                if (c != QLatin1Char('%') || i + 1 >= argument.size()) {
                    expanded.append(c);
                    continue;
                }
                switch (argument.at(++i).unicode()) {
                case '%':
                    expanded.append(QLatin1Char('%'));
                    break;
                case 'f':
                    expanded.append(chosen.value(0));
                    break;
                case 'u':
                    expanded.append(chosen.isEmpty() ? QString() : fileURL(chosen.first()));
                    break;
                case 'c':
                    expanded.append(name);
                    break;
                case 'k':
                    expanded.append(path);
                    break;
                default:
                    // %F, %U or %i inside a longer argument, deprecated and unknown codes.
                    dropped = true;
                    break;
                }
            }
            // An argument emptied by a dropped code disappears, while one written as "" in the
            // line is passed on empty.
            if (!expanded.isEmpty() || !dropped)
                command.append(expanded);
        }
        if (!takesList && !takesOne && !chosen.isEmpty())
            command += chosen;
        return command;
    };

    QList<QStringList> commands;
    // With files a and b, "app %F" gives one command, app a b, and "app %f" gives two, app a and
    // app b. With no files there is still one command, so the application can be started by
    // itself.
    if (takesList || files.isEmpty()) {
        commands.append(expand(files));
    } else {
        for (const QString &file : files)
            commands.append(expand({ file }));
    }
    return commands;
}

std::optional<QString> DesktopEntry::start(const QStringList &files) const
{
    const QList<QStringList> commands = commandLines(files);
    // Either branch of commandLines() yields at least one command, so an empty list can only mean
    // that the Exec line could not be split.
    if (commands.isEmpty())
        return QStringLiteral("la orden de «%1» no es válida").arg(name);
    // Stops at the first command that fails; those started before it are detached and keep
    // running.
    for (const QStringList &command : commands) {
        QProcess process;
        process.setProgram(command.first());
        process.setArguments(command.mid(1));
        if (!workingDirectory.isEmpty())
            process.setWorkingDirectory(workingDirectory);
        // The started program reads end of file at once instead of sharing this process's standard
        // input.
        process.setStandardInputFile(QProcess::nullDevice());
        if (!process.startDetached())
            return process.errorString();
    }
    return std::nullopt;
}
