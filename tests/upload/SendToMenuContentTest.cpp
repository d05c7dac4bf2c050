// The "Enviar a" menu's items: each installed editor under the name it is shown with, written as
// it is, then the line to look for editors again.

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "upload/EditorApp.h"
#include "views/menus/SendToMenuContent.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Desktop entries of editors in the session's own applications folder, found by a rescan and
// gone again, with a rescan, when the test ends.
class InstalledEditors
{
public:
    InstalledEditors()
        : m_folder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/applications"))
    {
        QDir().mkpath(m_folder);
    }
    ~InstalledEditors()
    {
        for (const QString &file : std::as_const(m_files))
            QFile::remove(file);
        EditorApp::rescan();
    }

    // `name` as written in the entry, its escapes (such as "\t") undone when it is read.
    void add(const QString &file, const QString &name)
    {
        const QString path = m_folder + QLatin1Char('/') + file;
        QFile entry(path);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(
            QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/true %F\n")
                .arg(name)
                .toUtf8());
        m_files.append(path);
    }

private:
    QString m_folder;
    QStringList m_files;
};

QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (QAction *action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// An editor's name shows as written: "&" is no mnemonic, and a tab is a space rather than the
// start of a key column.
TEST(SendToMenuContent, EditorsShowTheirNamesAsWritten)
{
    struct Case
    {
        QString file;
        QString name;
        QString item;
    };
    const QList<Case> cases {
        { QStringLiteral("adobe-lightroom-classic.desktop"),
            QStringLiteral("Adobe Lightroom Classic\\t& Co"),
            QStringLiteral("Lightroom Classic && Co") },
        { QStringLiteral("org.darktable.darktable.desktop"), QStringLiteral("dark&table\\t5"),
            QStringLiteral("dark&&table 5") },
    };
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(preferences);
    InstalledEditors installed;
    QStringList items;
    for (const Case &c : cases) {
        installed.add(c.file, c.name);
        items.append(c.item);
    }
    EditorApp::rescan();

    QMenu menu;
    SendToMenuContent::fill(&menu, state, std::nullopt);
    const QStringList texts = actionTexts(menu);
    EXPECT_EQ(texts.mid(0, items.size()), items);
    EXPECT_EQ(texts.mid(texts.size() - 2),
        (QStringList { QStringLiteral("-"), QStringLiteral("Volver a buscar editores") }));
}

} // namespace
