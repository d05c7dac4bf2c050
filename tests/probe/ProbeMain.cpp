// kavlo-probe: runs one core operation headless and prints what it did as JSON.

#include "ProbeRegistry.h"

#include "features/StateFeatures.h"
#include "imaging/ImagePipeline.h"
#include "model/AppState.h"
#include "platform/files/FileNames.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cstdio>
#include <memory>

namespace {

struct Entry
{
    QString usage;
    ProbeCommand command;
};

QMap<QString, Entry> &registry()
{
    static QMap<QString, Entry> commands;
    return commands;
}

void printUsage()
{
    QByteArray text = "usage: kavlo-probe COMMAND [ARGS...]\n";
    for (auto it = registry().cbegin(); it != registry().cend(); ++it)
        text += "  " + it.value().usage.toUtf8() + '\n';
    std::fputs(text.constData(), stderr);
}

// The commands that can draw text: the contact sheets, and the export's copies with a text
// watermark. Fonts take the GUI side of Qt.
bool drawsText(const QByteArray &command)
{
    return command.startsWith("contact") || command == "export" || command == "export-copy";
}

} // namespace

bool registerProbeCommand(const QString &name, const QString &usage, ProbeCommand command)
{
    registry().insert(name, Entry { usage, std::move(command) });
    return true;
}

void printJson(const QJsonValue &value)
{
    QByteArray bytes;
    if (value.isObject())
        bytes = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        bytes = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else {
        // A lone scalar: wrap it in an array and strip the brackets.
        bytes = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
        bytes = bytes.mid(1, bytes.size() - 2);
    }
    bytes += '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int fail(const QString &message, int status)
{
    const QByteArray bytes = QStringLiteral("kavlo-probe: %1\n").arg(message).toUtf8();
    std::fputs(bytes.constData(), stderr);
    return status;
}

QString optionValue(const QStringList &arguments, const QString &name, const QString &fallback)
{
    const qsizetype index = arguments.indexOf(name);
    if (index < 0 || index + 1 >= arguments.size())
        return fallback;
    return arguments.at(index + 1);
}

bool hasFlag(const QStringList &arguments, const QString &name)
{
    return arguments.contains(name);
}

QStringList positionalArguments(const QStringList &arguments, const QStringList &valued)
{
    QStringList result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (valued.contains(argument)) {
            ++i;
            continue;
        }
        if (argument.startsWith(QLatin1String("--")))
            continue;
        result.append(argument);
    }
    return result;
}

int main(int argc, char *argv[])
{
    // Every state made from here on hears its features.
    AppState::setFeatureMaker(&StateFeatures::attach);
    // Offscreen unless a platform is chosen.
    std::unique_ptr<QCoreApplication> application;
    if (argc > 1 && drawsText(QByteArray(argv[1]))) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Kavlo"));
    // Arguments are often file names: decoded as names are, so that a name that is not UTF-8
    // reaches the command as the same bytes (QCoreApplication::arguments() would replace them).
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(FileNames::decode(QByteArrayView(argv[i])));
    if (arguments.isEmpty()) {
        printUsage();
        return 2;
    }
    const QString name = arguments.takeFirst();
    const auto it = registry().constFind(name);
    if (it == registry().cend()) {
        printUsage();
        return 2;
    }
    const int status = it.value().command(arguments);
    // Previews a command's state asked for (a filter or a load prefetches around the current
    // photo) end before the process tears down what they use.
    ImagePipeline::shared().shutDown();
    return status;
}
