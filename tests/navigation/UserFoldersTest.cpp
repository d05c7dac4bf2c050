// The Desktop, Downloads and Pictures rows of the folder column are the desktop's user folders,
// read from user-dirs.dirs in the XDG config folder, and show only while the folder is there.
// Read in the probe: a process of its own, with a home and a config folder made by the test and
// none of the test mode that keeps the test process away from the user's real folders.

#include "NavigationTestSupport.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using NavigationTest::makeFolder;

// One row of the folder column as the probe prints it. Rows are compared on all three fields, and
// the stream operator lets a failed comparison show them as text.
struct Row
{
    QString path;
    QString name;
    QString icon;

    friend bool operator==(const Row &, const Row &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Row &row)
    {
        return out << row.path.toStdString() << " " << row.name.toStdString() << " "
                   << row.icon.toStdString();
    }
};

// Runs the probe in the given environment and turns the JSON array it prints into rows, in the
// same order. A bad exit code is a failure but does not stop the test, and output that is not an
// array gives an empty list, so callers check for rows before reading one.
QList<Row> favouriteRows(const QStringList &environment)
{
    const ToolResult result = runProbe({ QStringLiteral("favorites") }, environment);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QList<Row> rows;
    const QJsonArray favourites = QJsonDocument::fromJson(result.out).array();
    for (const QJsonValue &value : favourites) {
        const QJsonObject row = value.toObject();
        rows.append({ row.value(QStringLiteral("path")).toString(),
            row.value(QStringLiteral("name")).toString(),
            row.value(QStringLiteral("icon")).toString() });
    }
    return rows;
}

// The label is fixed and does not come from the folder: with no user-dirs.dirs, a folder called
// "Desktop" still shows as "Escritorio".
Row desktop(const QString &path)
{
    return { path, QStringLiteral("Escritorio"), QStringLiteral("menubar.dock.rectangle") };
}

Row downloads(const QString &path)
{
    return { path, QStringLiteral("Descargas"), QStringLiteral("arrow.down.circle") };
}

// Here too only the path varies: "Fotos de Ana" is labelled "Imágenes".
Row pictures(const QString &path)
{
    return { path, QStringLiteral("Imágenes"), QStringLiteral("photo") };
}

// Each case builds a home, a config folder and a folder outside the home, runs the probe on them
// and compares every row after the first. Where the desktop's own tool is installed, it has to
// agree.
TEST(UserFolders, TheRowsAreTheDesktopsUserFoldersThatExist)
{
    struct Case
    {
        const char *name;
        // user-dirs.dirs as xdg-user-dirs writes it ("@" stands for a folder outside the home);
        // none: no file.
        std::optional<QByteArray> userDirs;
        // The folders that really exist, which may differ from the ones the file names.
        QStringList made;
        // The rows after the home folder's: Desktop, Downloads, Pictures by the folder named.
        QString desktop;
        // Empty when no such row may show; the same goes for the other two.
        QString downloads;
        QString pictures;
    };
    // The templates and documents entries are there to be passed over: they give no row.
    const QByteArray spanish = "# This file is written by xdg-user-dirs-update\n"
                               "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
                               "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n"
                               "XDG_TEMPLATES_DIR=\"$HOME/Plantillas\"\n"
                               "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n"
                               "XDG_PICTURES_DIR=\"$HOME/Fotos de Ana\"\n";
    // "sin crear" names three folders but only "Escritorio" exists; the English "Downloads" and
    // "Pictures" do not step in for the missing ones. In the third case the desktop entry is the
    // home itself, which gives no row even though a "Desktop" folder exists. "sin archivo" is
    // where the English names do apply, and "Downloads", not made, stays out.
    const QList<Case> cases {
        // The English folders are there too, but they are not the user's.
        { "españoles", spanish,
            { QStringLiteral("Escritorio"), QStringLiteral("Descargas"),
                QStringLiteral("Fotos de Ana"), QStringLiteral("Desktop"),
                QStringLiteral("Downloads"), QStringLiteral("Pictures") },
            QStringLiteral("Escritorio"), QStringLiteral("Descargas"),
            QStringLiteral("Fotos de Ana") },
        { "sin crear", spanish,
            { QStringLiteral("Escritorio"), QStringLiteral("Downloads"),
                QStringLiteral("Pictures") },
            QStringLiteral("Escritorio"), {}, {} },
        { "apagada y fuera de casa",
            QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\n"
                       "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n"
                       "XDG_PICTURES_DIR=\"@/Fotos\"\n"),
            { QStringLiteral("Descargas"), QStringLiteral("Desktop"), QStringLiteral("@/Fotos") },
            {}, QStringLiteral("Descargas"), QStringLiteral("@/Fotos") },
        { "sin archivo", std::nullopt, { QStringLiteral("Desktop"), QStringLiteral("Pictures") },
            QStringLiteral("Desktop"), {}, QStringLiteral("Pictures") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString home = makeFolder(dir.filePath(QStringLiteral("home/ana")));
        const QString config = makeFolder(dir.filePath(QStringLiteral("config")));
        const QString outside = makeFolder(dir.filePath(QStringLiteral("fuera")));
        // Turns a case's short name into a full path: "Descargas" goes under the home, while
        // "@/Fotos" drops the "@" and goes under the outside folder.
        const auto place = [&home, &outside](const QString &name) -> QString {
            if (name.startsWith(QLatin1Char('@')))
                return outside + name.mid(1);
            return home + QLatin1Char('/') + name;
        };
        // Without contents no file is written, which is not the same as an empty one. The file is
        // closed at the end of this block, so the probe finds it complete.
        if (c.userDirs) {
            QFile file(config + QStringLiteral("/user-dirs.dirs"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // replace() changes the array it is called on, so it works on a copy of the case's
            // constant one.
            file.write(QByteArray(*c.userDirs).replace("@", QFile::encodeName(outside)));
        }
        for (const QString &name : c.made)
            makeFolder(place(name));
        // Both variables are needed: the home resolves $HOME inside the file, and the config
        // folder says where to find the file.
        const QStringList environment { QStringLiteral("HOME=") + home,
            QStringLiteral("XDG_CONFIG_HOME=") + config };

        // Desktop, Downloads, Pictures: the order is part of what is checked.
        QList<Row> expected;
        if (!c.desktop.isEmpty())
            expected.append(desktop(place(c.desktop)));
        if (!c.downloads.isEmpty())
            expected.append(downloads(place(c.downloads)));
        if (!c.pictures.isEmpty())
            expected.append(pictures(place(c.pictures)));
        const QList<Row> rows = favouriteRows(environment);
        // Stops here when the probe gave nothing, since at(0) needs a row.
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.at(0).path, home);
        EXPECT_EQ(rows.at(0).icon, QStringLiteral("house"));
        // The whole remainder is compared, so an extra row fails as much as a missing one.
        EXPECT_EQ(rows.mid(1), expected);

        // The desktop's own tool reads the same file to the same folders.
        if (!c.userDirs || !hasTool(QStringLiteral("xdg-user-dir")))
            continue;
        // Only the rows that should show are compared with the tool; folders that are missing or
        // switched off are not put to it.
        for (const Row &row : expected) {
            // The icon tells the three kinds of row apart. Whatever is neither pictures nor
            // downloads is the desktop, as expected holds no other kind.
            const QString key = row.icon == QLatin1String("photo") ? QStringLiteral("PICTURES")
                : row.icon == QLatin1String("arrow.down.circle")   ? QStringLiteral("DOWNLOAD")
                                                                   : QStringLiteral("DESKTOP");
            const ToolResult peer
                = runTool(QStringLiteral("xdg-user-dir"), { key }, {}, environment);
            // Trimmed because the tool ends its answer with a line break.
            EXPECT_EQ(QString::fromUtf8(peer.out).trimmed(), row.path) << key.toStdString();
        }
    }
}

// The same folder has two names: the column calls it by its label, the path bar by its name on
// disk.
TEST(UserFolders, TheCrumbOfAUserFolderIsItsRealName)
{
    TempDir dir;
    const QString home = makeFolder(dir.filePath(QStringLiteral("home/ana")));
    const QString config = makeFolder(dir.filePath(QStringLiteral("config")));
    const QString fotos = makeFolder(home + QStringLiteral("/Fotos de Ana"));
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("XDG_PICTURES_DIR=\"$HOME/Fotos de Ana\"\n");
    // Closed by hand because the file object lives until the end of the test: text still in its
    // buffer would not be seen by the probe.
    file.close();
    const QStringList environment { QStringLiteral("HOME=") + home,
        QStringLiteral("XDG_CONFIG_HOME=") + config };
    // Makes sure first that the probe takes this folder for the pictures folder; otherwise its
    // plain name in the crumbs would prove nothing.
    ASSERT_TRUE(favouriteRows(environment).contains(pictures(fotos)));

    // The path bar of the folder, below the home folder, names it as it is on disk.
    const ToolResult result = runProbe({ QStringLiteral("crumbs"), fotos }, environment);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonArray crumbs
        = QJsonDocument::fromJson(result.out).object().value(QStringLiteral("crumbs")).toArray();
    // Just the home and the folder: the path bar starts at the home and shows none of the folders
    // above it. The exact size also guards the two reads below.
    ASSERT_EQ(crumbs.size(), 2);
    EXPECT_EQ(crumbs.at(0).toObject().value(QStringLiteral("url")).toString(), home);
    EXPECT_EQ(crumbs.at(1).toObject().value(QStringLiteral("name")).toString(),
        QStringLiteral("Fotos de Ana"));
    EXPECT_EQ(crumbs.at(1).toObject().value(QStringLiteral("url")).toString(), fotos);
}

} // namespace
