// The unnamed faces page: its empty texts, the groups' counts and menus, marking faces, the
// naming field moving between groups, and giving faces to a person.

#include "PeopleWindowSupport.h"

#include "model/AppState.h"
#include "people/PeopleState.h"
#include "people/ui/FaceGrid.h"
#include "people/ui/NameField.h"
#include "support/TextFit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace PeopleTest {
namespace {

class UnnamedFacesTest : public PeopleWindowTest
{
protected:
    QList<QWidget *> groups() const
    {
        return sheet->content()->findChildren<QWidget *>(
            QStringLiteral("group"), Qt::FindDirectChildrenOnly);
    }
    QString countOf(int group) const
    {
        return groups().at(group)->findChild<QLabel *>(QStringLiteral("groupCount"))->text();
    }
    QPushButton *whoOf(int group) const
    {
        return groups().at(group)->findChild<QPushButton *>(QStringLiteral("whoButton"));
    }
    NameField *namingFieldOf(int group) const
    {
        return groups().at(group)->findChild<NameField *>(QStringLiteral("namingField"));
    }
    // The group's menu as it opens now.
    QMenu *menuOf(int group) const
    {
        QMenu *menu = whoOf(group)->menu();
        Q_EMIT menu->aboutToShow();
        return menu;
    }
};

TEST_F(UnnamedFacesTest, emptyTexts)
{
    open();
    EXPECT_EQ(sheet->content()->findChild<QLabel *>(QStringLiteral("emptyText"))->text(),
        QStringLiteral("Abre una carpeta con imágenes."));
    // The text stands 40 points in from the page's edges.
    const QRect ink = inkBounds(sheet->content());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 40);
    EXPECT_GE(ink.top(), 40);
    sheet = nullptr;
    dialog.reset();

    // Photos whose faces all have a name, and a photo without faces.
    photosWith({ { facePrint(0) }, {} });
    personWith(QStringLiteral("Ana"), { facePrint(0) });
    open();
    EXPECT_TRUE(sheet->clusters().isEmpty());
    EXPECT_EQ(sheet->content()->findChild<QLabel *>(QStringLiteral("emptyText"))->text(),
        QStringLiteral("No hay caras sin nombre en estas imágenes."));
}

TEST_F(UnnamedFacesTest, groupsCountTheirFacesAndMarks)
{
    const AppState::PhotoList photos
        = photosWith({ { facePrint(0), facePrint(0, 0.1), facePrint(20) },
            { facePrint(0, 0.05), facePrint(20, 0.1) }, { facePrint(40) } });
    open();
    ASSERT_EQ(groups().size(), 3);
    EXPECT_EQ(countOf(0), QStringLiteral("3 caras"));
    EXPECT_EQ(countOf(1), QStringLiteral("2 caras"));
    EXPECT_EQ(countOf(2), QStringLiteral("1 cara"));
    // The count is in the UI font at 12 points, semibold.
    const QFont countFont
        = groups().at(0)->findChild<QLabel *>(QStringLiteral("groupCount"))->font();
    EXPECT_EQ(countFont.pointSizeF(), 12.0);
    EXPECT_EQ(countFont.weight(), QFont::DemiBold);
    // No people: no IPTC button, and the menu offers only a new person.
    EXPECT_FALSE(sheet->header()->findChild<QPushButton *>(QStringLiteral("writeAllIptcButton")));
    EXPECT_EQ(actionTexts(menuOf(0)), QStringList { QStringLiteral("Una persona nueva…") });

    // Marks count in their own group only.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(whoOf(i)->text(), QStringLiteral("¿Quién es?"));
    sheet->togglePicked(sheet->clusters().at(0).at(0));
    sheet->togglePicked(sheet->clusters().at(0).at(2));
    sheet->togglePicked(sheet->clusters().at(2).at(0));
    EXPECT_EQ(whoOf(0)->text(), QStringLiteral("¿De quién son las 2 marcadas?"));
    EXPECT_EQ(whoOf(1)->text(), QStringLiteral("¿Quién es?"));
    EXPECT_EQ(whoOf(2)->text(), QStringLiteral("¿De quién es la marcada?"));
    sheet->togglePicked(sheet->clusters().at(0).at(0));
    EXPECT_EQ(whoOf(0)->text(), QStringLiteral("¿De quién es la marcada?"));
    (void)photos;
}

TEST_F(UnnamedFacesTest, groupsThatFitThePageDoNotScroll)
{
    photosWith({ { facePrint(0), facePrint(0, 0.1), facePrint(20) },
        { facePrint(0, 0.05), facePrint(20, 0.1) }, { facePrint(40) } });
    open();
    ASSERT_EQ(groups().size(), 3);
    auto *scroll = sheet->findChild<QScrollArea *>(QStringLiteral("peopleScroll"));
    ASSERT_TRUE(scroll);
    QCoreApplication::processEvents();
    // Each group's faces stand in one row at the page's width, and the groups fit its height.
    for (QWidget *group : groups()) {
        const auto *grid = group->findChild<FaceGrid *>();
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->height(), FaceGrid::tileSize);
    }
    EXPECT_LE(sheet->content()->height(), scroll->viewport()->height());
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
}

// With people in the library the header also holds "Escribir todos en IPTC": its explanation
// wraps rather than being cut.
TEST_F(UnnamedFacesTest, theHeaderFitsBesideTheIptcButton)
{
    photosWith({ { facePrint(0), facePrint(20) } });
    personWith(QStringLiteral("Ana"), {});
    open();
    ASSERT_TRUE(sheet->header()->findChild<QPushButton *>(QStringLiteral("writeAllIptcButton")));
    const QStringList problems = textFitProblems(*sheet->header());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The people offered for a group show their names as written: "&" is no mnemonic, and a tab is a
// space rather than the start of a key column.
TEST_F(UnnamedFacesTest, groupMenuShowsNamesAsWritten)
{
    photosWith({ { facePrint(0) } });
    personWith(QStringLiteral("Ana\tMaría"), {});
    personWith(QStringLiteral("R&D\tequipo"), {});
    open();
    ASSERT_EQ(groups().size(), 1);
    QStringList people = actionTexts(menuOf(0)).mid(2);
    people.sort();
    EXPECT_EQ(people, (QStringList { QStringLiteral("Ana María"), QStringLiteral("R&&D equipo") }));
}

TEST_F(UnnamedFacesTest, theNamingFieldMovesBetweenGroups)
{
    photosWith({ { facePrint(0), facePrint(0, 0.1), facePrint(20) } });
    personWith(QStringLiteral("B&ea"), {});
    open();
    ASSERT_EQ(groups().size(), 2);
    EXPECT_TRUE(sheet->header()->findChild<QPushButton *>(QStringLiteral("writeAllIptcButton")));
    EXPECT_EQ(actionTexts(menuOf(0)),
        (QStringList {
            QStringLiteral("Una persona nueva…"), QStringLiteral("-"), QStringLiteral("B&&ea") }));

    actionNamed(menuOf(0), QStringLiteral("Una persona nueva…"))->trigger();
    EXPECT_EQ(sheet->namingCluster(), 0);
    ASSERT_TRUE(namingFieldOf(0));
    EXPECT_FALSE(whoOf(0));
    EXPECT_FALSE(namingFieldOf(1));
    QTest::keyClicks(namingFieldOf(0), QStringLiteral("Ana"));
    EXPECT_EQ(sheet->newName(), QStringLiteral("Ana"));

    actionNamed(menuOf(1), QStringLiteral("Una persona nueva…"))->trigger();
    EXPECT_EQ(sheet->namingCluster(), 1);
    EXPECT_FALSE(namingFieldOf(0));
    ASSERT_TRUE(namingFieldOf(1));
    EXPECT_TRUE(namingFieldOf(1)->text().isEmpty());
    EXPECT_TRUE(sheet->newName().isEmpty());

    // A blank name does nothing; "Cancelar" closes the field and keeps the text.
    sheet->setNewName(QStringLiteral(" \t "));
    QTest::keyClick(namingFieldOf(1), Qt::Key_Return);
    groups().at(1)->findChild<QPushButton *>(QStringLiteral("createButton"))->click();
    EXPECT_EQ(PeopleLibrary::shared().persons().size(), 1);
    EXPECT_EQ(sheet->namingCluster(), 1);
    groups().at(1)->findChild<QPushButton *>(QStringLiteral("cancelNamingButton"))->click();
    EXPECT_FALSE(sheet->namingCluster());
    EXPECT_EQ(sheet->newName(), QStringLiteral(" \t "));
    EXPECT_TRUE(whoOf(1));
}

TEST_F(UnnamedFacesTest, assigningClearsEveryMarkAndAddsSamples)
{
    const AppState::PhotoList photos
        = photosWith({ { facePrint(0), facePrint(0, 0.1), facePrint(0, 0.2) },
            { facePrint(20), facePrint(20, 0.1) } });
    const QUuid bea = personWith(QStringLiteral("Bea"), {});
    open();
    ASSERT_EQ(groups().size(), 2);
    const QList<FaceRef> first = sheet->clusters().at(0);
    const QList<FaceRef> second = sheet->clusters().at(1);
    ASSERT_EQ(first.size(), 3);
    sheet->togglePicked(first.at(0));
    sheet->togglePicked(first.at(2));
    sheet->togglePicked(second.at(0));

    // Only the two marked faces of the first group go to Bea; every mark goes.
    actionNamed(menuOf(0), QStringLiteral("Bea"))->trigger();
    EXPECT_TRUE(sheet->picked().isEmpty());
    const QList<QByteArray> marked { facePrint(0).archive(), facePrint(0, 0.2).archive() };
    EXPECT_EQ(PeopleLibrary::shared().person(bea)->samples, marked);
    EXPECT_EQ(
        PeopleLibrary::shared().person(bea)->thumb, state.people().faceRecord(first.at(0))->thumb);
    ASSERT_TRUE(waitIdle());
    // Bea's faces left the page, the other group stays.
    EXPECT_EQ(sheet->clusters(), QList<QList<FaceRef>> { second });
    EXPECT_EQ(row(QStringLiteral("Bea"))->count(), 1);

    // A new person for the whole remaining group, named through the field.
    actionNamed(menuOf(0), QStringLiteral("Una persona nueva…"))->trigger();
    sheet->setNewName(QStringLiteral("  Carla\t"));
    EXPECT_EQ(namingFieldOf(0)->text(), QStringLiteral("  Carla\t"));
    QTest::keyClick(namingFieldOf(0), Qt::Key_Return);
    EXPECT_FALSE(sheet->namingCluster());
    EXPECT_TRUE(sheet->newName().isEmpty());
    EXPECT_FALSE(sheet->selected());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(sheet->clusters().isEmpty());

    // What was saved: both people with their samples in "personas.json".
    QFile file(PeopleLibrary::shared().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray saved = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(saved.size(), 2);
    QHash<QString, QStringList> samples;
    for (const QJsonValue &value : saved) {
        QStringList texts;
        for (const QJsonValue &sample : value.toObject().value(QStringLiteral("samples")).toArray())
            texts.append(sample.toString());
        samples.insert(value.toObject().value(QStringLiteral("name")).toString(), texts);
    }
    EXPECT_EQ(samples.value(QStringLiteral("Bea")),
        (QStringList { QString::fromLatin1(marked[0].toBase64()),
            QString::fromLatin1(marked[1].toBase64()) }));
    EXPECT_EQ(samples.value(QStringLiteral("Carla")),
        (QStringList { QString::fromLatin1(facePrint(20).archive().toBase64()),
            QString::fromLatin1(facePrint(20, 0.1).archive().toBase64()) }));
    (void)photos;
}

} // namespace
} // namespace PeopleTest
