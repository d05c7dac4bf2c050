// A test program sees nothing of the machine it runs on that a test did not put there: no
// application installed on it, none of its file associations, only the fonts of the packages
// tools/deps.sh installs, and one locale.

#include "support/Tools.h"

#include "platform/workspace/DesktopApplications.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The test program's private home, which every folder it reads applications from lies in.
bool insideTheTestHome(const QString &folder)
{
    // The closing slash makes the prefix end at a folder boundary: with the home /tmp/home, the
    // path /tmp/home2/x does not pass. The home folder itself does not pass either, because
    // cleanPath() strips its trailing slash.
    const QString home = QDir::cleanPath(QDir::homePath()) + QLatin1Char('/');
    return QDir::cleanPath(folder).startsWith(home);
}

} // namespace

TEST(MachineSeal, ApplicationsAndAssociationsAreReadOnlyFromTheTestsFolders)
{
    const DesktopApplications::Folders folders = DesktopApplications::Folders::session();
    // With empty lists the loop below would check nothing and still pass, so both must hold
    // something first.
    ASSERT_FALSE(folders.dataFolders.isEmpty());
    ASSERT_FALSE(folders.configFolders.isEmpty());
    for (const QString &folder : folders.dataFolders + folders.configFolders)
        EXPECT_TRUE(insideTheTestHome(folder)) << folder.toStdString();

    // None of the machine's own entries (Debian ships some in /usr/share/applications).
    DesktopApplications applications(folders);
    for (const DesktopEntry &entry : applications.entries())
        EXPECT_TRUE(insideTheTestHome(entry.path)) << entry.path.toStdString();
    EXPECT_TRUE(applications.applicationsFor(QStringLiteral("image/jpeg")).isEmpty());
    EXPECT_FALSE(applications.defaultApplicationFor(QStringLiteral("image/jpeg")));
}

TEST(MachineSeal, ThePrivateDataFolderStillKnowsTheFileTypes)
{
    // The names are bare and no such files are made here, so the type has to come from the
    // extension, in lower or upper case.
    EXPECT_EQ(
        DesktopApplications::mimeTypeOf(QStringLiteral("a.jpg")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(DesktopApplications::mimeTypeOf(QStringLiteral("a.CR2")),
        QStringLiteral("image/x-canon-cr2"));
}

TEST(MachineSeal, OnlyTheFontsOfTheInstalledPackagesAndFixedGenericFaces)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFont holds only what was requested; QFontInfo tells which font was really matched to it.
    EXPECT_TRUE(QFontInfo(fixed).fixedPitch()) << QFontInfo(fixed).family().toStdString();
    EXPECT_EQ(QFontInfo(fixed).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("DejaVu Sans"));

    // The checks above need no tool and have already run; the skip leaves out just the listing of
    // font files.
    if (!hasTool(QStringLiteral("fc-list")))
        GTEST_SKIP() << "fc-list (fontconfig) is not installed";
    // The pattern ":" matches every font fontconfig knows, and "file" limits the output to the
    // path of each.
    const ToolResult listed
        = runTool(QStringLiteral("fc-list"), { QStringLiteral(":"), QStringLiteral("file") });
    ASSERT_EQ(listed.exitCode, 0) << listed.err.constData();
    const QStringList folders = {
        QStringLiteral("/usr/share/fonts/truetype/dejavu/"),
        QStringLiteral("/usr/share/fonts/opentype/urw-base35/"),
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/"),
    };
    int files = 0;
    for (const QByteArray &line : listed.out.split('\n')) {
        // A line reads "/path/font.ttf: ", so the part before the first colon is the path. The
        // newline that ends the output leaves an empty last piece, which is skipped.
        const QString file = QString::fromUtf8(line).section(QLatin1Char(':'), 0, 0).trimmed();
        if (file.isEmpty())
            continue;
        ++files;
        // One matching folder is enough, and since the prefixes end in a slash a folder with a
        // longer name does not match.
        EXPECT_TRUE(std::any_of(folders.cbegin(), folders.cend(), [&file](const QString &folder) {
            return file.startsWith(folder);
        })) << file.toStdString();
    }
    // An empty listing would pass the loop unchecked.
    EXPECT_GT(files, 0);
}

TEST(MachineSeal, OneLocaleWhateverTheMachinesIs)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LANG and the other LC_ variables. LANGUAGE is a separate list of
    // translations which LC_ALL does not replace, so it has to be absent as well.
    EXPECT_EQ(environment.value(QStringLiteral("LC_ALL")), QStringLiteral("C.UTF-8"));
    EXPECT_FALSE(environment.contains(QStringLiteral("LANGUAGE")));
    // Qt names the locale without its character set, hence "C" and not "C.UTF-8".
    EXPECT_EQ(QLocale::system().name(), QStringLiteral("C"));
}
