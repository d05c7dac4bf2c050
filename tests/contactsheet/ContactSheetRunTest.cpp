#include "contactsheet/ContactSheetRun.h"

#include "contactsheet/ContactPdf.h"
#include "contactsheet/ContactSheetTestSupport.h"
#include "model/OpProgress.h"
#include "model/SheetKind.h"
#include "model/Toast.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <atomic>

namespace {

constexpr int kWaitMs = 60000;

} // namespace

// "Abrir el PDF al terminar": the finished PDF is handed to the opener; when no program opens
// PDF documents, or the one found cannot be started, a toast says so and still offers the PDF
// in the file manager. Not asked, nothing is opened and the toast tells where the PDF went.
TEST(ContactSheetRun, OpeningTheFinishedPdfTellsWhenItCannot)
{
    struct Case
    {
        bool openWhenDone;
        Workspace::Open outcome;
        QString toast;
    };
    const QString saved = QStringLiteral("Hoja de contactos guardada: hoja.pdf");
    const QList<Case> cases {
        { true, Workspace::Open::opened, saved },
        { true, Workspace::Open::noApplication,
            QStringLiteral("No se ha encontrado ningún programa para abrir el PDF") },
        { true, Workspace::Open::failed, QStringLiteral("No se pudo abrir el PDF") },
        { false, Workspace::Open::noApplication, saved },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        TempDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
        AppState state(preferences);
        const std::shared_ptr<Photo> photo
            = contactPhoto({ contactJpeg(dir, QStringLiteral("DSC_0001.JPG")) });
        ASSERT_NE(photo, nullptr);
        ContactOptions options;
        options.openWhenDone = c.openWhenDone;
        const QString pdf = dir.filePath(QStringLiteral("hoja.pdf"));
        std::atomic<int> asked = 0;
        QString handed;
        bool finished = false;
        ASSERT_TRUE(ContactSheetRun::start(
            state, { photo }, options, pdf,
            [&](const QString &path) {
                handed = path;
                ++asked;
                return c.outcome;
            },
            [&](const ContactPdfResult &result) {
                EXPECT_TRUE(result.ok);
                finished = true;
            }));
        ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, kWaitMs));
        EXPECT_EQ(asked, c.openWhenDone ? 1 : 0);
        if (c.openWhenDone) {
            EXPECT_EQ(handed, pdf);
        }
        ASSERT_TRUE(state.toast());
        EXPECT_EQ(state.toast()->message.toStdString(), c.toast.toStdString());
        EXPECT_EQ(state.toast()->reveal, QStringList { pdf });
        EXPECT_FALSE(state.progress());
    }
}

// The desktop's own applications, through the probe's run: with no application for PDF
// documents installed the toast says so; with one whose program cannot be started (a stub on the
// PATH whose interpreter is missing) the toast says the PDF could not be opened; with a working
// one, it is started on the PDF.
TEST(ContactSheetRun, TheDesktopsApplicationOpensThePdfOrTheToastSaysWhyNot)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Boda"));
    ASSERT_FALSE(contactJpeg(dir, QStringLiteral("Boda/DSC_0612.JPG")).isEmpty());
    // No application anywhere: the data folders hold only the file types.
    const QString data = dir.mkdir(QStringLiteral("data"));
    const QString system = dir.mkdir(QStringLiteral("system"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"), system + QStringLiteral("/mime")));
    const QString bin = dir.mkdir(QStringLiteral("bin"));
    const QStringList environment { QStringLiteral("XDG_CONFIG_HOME=")
            + dir.mkdir(QStringLiteral("config")),
        QStringLiteral("XDG_CONFIG_DIRS=") + dir.mkdir(QStringLiteral("config-system")),
        QStringLiteral("XDG_DATA_HOME=") + data, QStringLiteral("XDG_DATA_DIRS=") + system,
        QStringLiteral("PATH=") + bin + QLatin1Char(':') + qEnvironmentVariable("PATH") };
    const QString out = dir.filePath(QStringLiteral("hoja.pdf"));
    const QString opened = dir.filePath(QStringLiteral("abierto.txt"));
    const QString working = QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"%1.part\"\n"
                                           "mv \"%1.part\" \"%1\"\n")
                                .arg(opened);
    const QString noInterpreter = QStringLiteral("#!/nonexistent/sh\nexit 0\n");
    const QString saved = QStringLiteral("Hoja de contactos guardada: hoja.pdf");
    struct Case
    {
        // The viewer's program; none installed when empty.
        QString viewer;
        QString opened;
        QString toast;
    };
    const QList<Case> cases {
        { {}, QStringLiteral("noApplication"),
            QStringLiteral("No se ha encontrado ningún programa para abrir el PDF") },
        { noInterpreter, QStringLiteral("failed"), QStringLiteral("No se pudo abrir el PDF") },
        { working, QStringLiteral("opened"), saved },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.opened.toStdString());
        if (!c.viewer.isEmpty()) {
            const QString viewer = dir.write(QStringLiteral("bin/visor-pdf"), c.viewer.toUtf8());
            ASSERT_TRUE(QFile::setPermissions(
                viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            dir.mkdir(QStringLiteral("data/applications"));
            dir.write(QStringLiteral("data/applications/visor.desktop"),
                QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Visor\n"
                                  "Exec=visor-pdf %f\nMimeType=application/pdf;\n"));
        }
        const ToolResult result
            = runProbe({ QStringLiteral("contactsheet"), folder, QStringLiteral("-o"), out,
                           QStringLiteral("--open") },
                environment);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QJsonObject printed = QJsonDocument::fromJson(result.out).object();
        EXPECT_TRUE(printed.value(QStringLiteral("ok")).toBool());
        EXPECT_EQ(printed.value(QStringLiteral("opened")).toString().toStdString(),
            c.opened.toStdString());
        const QJsonObject toast = printed.value(QStringLiteral("toast")).toObject();
        EXPECT_EQ(
            toast.value(QStringLiteral("message")).toString().toStdString(), c.toast.toStdString());
        EXPECT_EQ(toast.value(QStringLiteral("reveal")).toArray(), QJsonArray { out });
    }
    // The working viewer was given the PDF.
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return QFile::exists(opened); }, kWaitMs));
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), out);
}

// The proposed file name: the title, or "Hoja de contactos" without one, with its slashes as
// hyphens; a title of blanks is a title.
TEST(ContactSheetRun, TheProposedFileNameComesFromTheTitle)
{
    const std::pair<QString, QString> cases[] = {
        { QString(), QStringLiteral("Hoja de contactos.pdf") },
        { QStringLiteral("Boda Ana/Luis 2026"), QStringLiteral("Boda Ana-Luis 2026.pdf") },
        { QStringLiteral("/a//b/"), QStringLiteral("-a--b-.pdf") },
        { QStringLiteral("   "), QStringLiteral("   .pdf") },
    };
    for (const auto &[title, name] : cases) {
        ContactOptions options;
        options.title = title;
        EXPECT_EQ(ContactSheetRun::proposedFileName(options), name) << title.toStdString();
    }
}

// A sheet starts only with photos and while no other long operation runs; refused, it neither
// closes the window nor stores the options.
TEST(ContactSheetRun, NoPhotosOrAnotherOperationRefuseTheSheet)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    const std::shared_ptr<Photo> photo
        = contactPhoto({ contactJpeg(dir, QStringLiteral("DSC_0001.JPG")) });
    ASSERT_NE(photo, nullptr);
    const OpProgress other { QStringLiteral("Exportando"), 1, 4 };
    const struct
    {
        const char *what;
        ContactSheetRun::PhotoList photos;
        std::optional<OpProgress> progress;
    } cases[] = {
        { "no photos", {}, std::nullopt },
        { "another operation", { photo }, other },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        state.setActiveSheet(SheetKind::contactSheet);
        state.setProgress(c.progress);
        EXPECT_FALSE(ContactSheetRun::canStart(state, c.photos));
        EXPECT_FALSE(ContactSheetRun::start(
            state, c.photos, ContactOptions(), dir.filePath(QStringLiteral("hoja.pdf"))));
        EXPECT_EQ(state.activeSheet(), SheetKind::contactSheet);
        EXPECT_EQ(state.progress().has_value(), c.progress.has_value());
        if (state.progress()) {
            EXPECT_EQ(state.progress()->title, c.progress->title);
            EXPECT_EQ(state.progress()->done, c.progress->done);
        }
        EXPECT_FALSE(preferences.data(QString::fromLatin1(ContactOptions::storageKey)));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("hoja.pdf"))));
    }
    state.setProgress(std::nullopt);
    EXPECT_TRUE(ContactSheetRun::canStart(state, { photo }));
}

// A PDF that cannot be created: the window is already closed and the options already stored;
// the progress goes and the toast says so, offering no file.
TEST(ContactSheetRun, APdfThatCannotBeCreatedIsToldWithTheOptionsKept)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    const std::shared_ptr<Photo> photo
        = contactPhoto({ contactJpeg(dir, QStringLiteral("DSC_0001.JPG")) });
    ASSERT_NE(photo, nullptr);
    state.setActiveSheet(SheetKind::contactSheet);
    ContactOptions options;
    options.title = QStringLiteral("Boda");
    options.columns = 7;
    bool finished = false;
    bool opened = false;
    ASSERT_TRUE(ContactSheetRun::start(
        state, { photo }, options, dir.filePath(QStringLiteral("no-existe/hoja.pdf")),
        [&](const QString &) {
            opened = true;
            return Workspace::Open::opened;
        },
        [&](const ContactPdfResult &result) {
            EXPECT_FALSE(result.ok);
            finished = true;
        }));
    EXPECT_FALSE(state.activeSheet());
    ASSERT_TRUE(state.progress());
    EXPECT_EQ(state.progress()->title, QStringLiteral("Hoja de contactos"));
    EXPECT_EQ(state.progress()->total, 1);
    EXPECT_EQ(ContactOptions::load(preferences), options);
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, kWaitMs));
    EXPECT_FALSE(state.progress());
    ASSERT_TRUE(state.toast());
    EXPECT_EQ(state.toast()->message, QStringLiteral("No se pudo crear el PDF"));
    EXPECT_TRUE(state.toast()->reveal.isEmpty());
    EXPECT_FALSE(opened);
}
