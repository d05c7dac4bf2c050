// The Return key in the IPTC window, made as the main window makes it: in a field, in the
// keyword entry (where it adds the keyword) or in the template's name it saves nothing and
// applies nothing, and the window stays; Ctrl+Return saves the photos tab, the one key the
// window gives to writing. The photo's file is compared byte for byte and read back by exiftool.

#include "iptc/IPTCState.h"
#include "model/OpProgress.h"
#include "iptc/IPTCTab.h"
#include "model/SheetKind.h"
#include "model/Toast.h"
#include "iptc/IPTCEditor.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCTemplateEdits.h"
#include "iptc/ui/IPTCCodesTab.h"
#include "iptc/ui/IPTCFieldRow.h"
#include "iptc/ui/IPTCListRow.h"
#include "iptc/ui/IPTCPhotosTab.h"
#include "iptc/ui/IPTCTemplatesTab.h"
#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"
#include "model/AppState.h"
#include "support/TempDir.h"
#include "support/Tools.h"
#include "views/common/DialogButtons.h"
#include "views/window/SheetRouter.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

namespace {

// One photo with a headline and two keywords, the current one of an open folder; the shared
// library holds one template that replaces keywords.
class IPTCReturnKey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.copy(
            fixturePath(QStringLiteral("exiftool/Canon.jpg")), QStringLiteral("IMG_1.jpg"));
        IPTCData record;
        record.setText(IPTCKey::headline, QStringLiteral("Antes"));
        record.setList(IPTCKey::keywords, { QStringLiteral("b"), QStringLiteral("c") });
        const QString path = m_path;
        const QStringList failures = QtConcurrent::run([record, path] {
            return record.save(
                { IPTCKey::headline, IPTCKey::keywords }, IPTCTarget { { path }, path });
        }).result();
        ASSERT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
        m_before = m_dir.read(QStringLiteral("IMG_1.jpg"));

        bool loaded = false;
        QObject::connect(&m_state, &AppState::folderLoaded, &m_state, [&loaded] { loaded = true; });
        m_state.goToFolder(m_dir.path(), false, false);
        ASSERT_TRUE(QTest::qWaitFor([&loaded] { return loaded; }, 30000));
        ASSERT_EQ(m_state.visible().size(), 1);
        m_state.setCurrentIndex(0);

        IPTCLibrary &library = IPTCLibrary::shared();
        IPTCData values;
        values.setText(IPTCKey::city, QStringLiteral("Lugo"));
        values.setList(IPTCKey::keywords, { QStringLiteral("x") });
        m_template = QUuid::createUuid();
        library.setTemplates(
            { IPTCTemplate { m_template, QStringLiteral("Liga"), values, IPTCListMode::replace } });
        library.setCodeLists({});
    }

    void TearDown() override
    {
        if (m_dialog)
            m_dialog->close();
        m_dialog.reset();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_state.progress(); }, 30000));
    }

    // The window on that tab, active, made by the router as the main window makes it.
    QDialog &openWindow(IPTCTab tab)
    {
        m_state.iptc().setIptcTab(tab);
        m_dialog.reset(SheetRouter::makeDialog(SheetKind::iptc, m_state, nullptr));
        m_dialog->show();
        m_dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
        return *m_dialog;
    }

    // Nothing started writing, nothing was told, the window is still there, the file as it was.
    void expectNothingWritten() const
    {
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_FALSE(m_state.progress().has_value());
        EXPECT_FALSE(m_state.toast().has_value());
        EXPECT_EQ(m_dir.read(QStringLiteral("IMG_1.jpg")), m_before);
    }

    QJsonObject readBack() const
    {
        const ToolResult read = runTool(QStringLiteral("exiftool"),
            { QStringLiteral("-j"), QStringLiteral("-XMP-photoshop:Headline"),
                QStringLiteral("-XMP-photoshop:City"), QStringLiteral("-XMP-dc:Subject"), m_path });
        EXPECT_EQ(read.exitCode, 0) << read.err.constData();
        return QJsonDocument::fromJson(read.out).array().first().toObject();
    }

    TempDir m_dir;
    QString m_path;
    QByteArray m_before;
    AppState m_state;
    QUuid m_template;
    std::unique_ptr<QDialog> m_dialog;
};

struct Press
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const Press kReturns[] = {
    { "Return", Qt::Key_Return, Qt::NoModifier },
    { "keypad Enter", Qt::Key_Enter, Qt::KeypadModifier },
};

TEST_F(IPTCReturnKey, returnInThePhotosTabSavesNothingAndCtrlReturnSaves)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    QDialog &dialog = openWindow(IPTCTab::photos);
    auto *tab = dialog.findChild<::IPTCPhotosTab *>();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(QTest::qWaitFor([tab] { return !tab->editor().loading(); }, 30000));
    EXPECT_EQ(DialogButtons::returnButton(dialog), nullptr);

    struct Field
    {
        const char *name;
        QWidget *widget;
        QString typed;
    };
    const Field fields[] = {
        { "headline", tab->fieldRow(IPTCKey::headline)->lineEdit(), QStringLiteral("Nuevo") },
        { "city", tab->fieldRow(IPTCKey::city)->lineEdit(), QStringLiteral("Lugo") },
        { "keyword entry", tab->listRow(IPTCKey::keywords)->entry(), QStringLiteral("playa") },
        { "keyword entry, empty", tab->listRow(IPTCKey::keywords)->entry(), QString() },
        { "the window", &dialog, QString() },
    };
    for (const Field &field : fields) {
        field.widget->setFocus();
        QTest::keyClicks(field.widget, field.typed);
        for (const Press &press : kReturns) {
            SCOPED_TRACE(std::string(field.name) + ", " + press.name);
            QTest::keyClick(field.widget, press.key, press.modifiers);
            expectNothingWritten();
        }
    }
    // The entry added its keyword on Return; the typed texts wait in the form, touched.
    EXPECT_EQ(tab->editor().values().listValue(IPTCKey::keywords),
        QStringList({ QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("playa") }));
    EXPECT_EQ(tab->editor().values().textValue(IPTCKey::headline), QStringLiteral("AntesNuevo"));
    ASSERT_TRUE(tab->saveButton()->isEnabled());

    // Ctrl+Return in a field saves, then the window closes.
    QWidget *entry = tab->listRow(IPTCKey::keywords)->entry();
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_state.progress(); }, 30000));
    ASSERT_TRUE(m_state.toast());
    EXPECT_EQ(m_state.toast()->message, QStringLiteral("Datos IPTC guardados"));
    const QJsonObject tags = readBack();
    EXPECT_EQ(tags.value(QLatin1String("Headline")).toString(), QStringLiteral("AntesNuevo"));
    EXPECT_EQ(tags.value(QLatin1String("City")).toString(), QStringLiteral("Lugo"));
    EXPECT_EQ(tags.value(QLatin1String("Subject")).toArray(),
        QJsonArray({ QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("playa") }));
}

TEST_F(IPTCReturnKey, noKeyInTheTemplatesTabAppliesTheTemplate)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    QDialog &dialog = openWindow(IPTCTab::templates);
    auto *tab = dialog.findChild<::IPTCTemplatesTab *>();
    ASSERT_TRUE(tab);
    ASSERT_EQ(tab->editorID(), m_template);
    ASSERT_TRUE(tab->applyButton()->isEnabled());
    EXPECT_EQ(DialogButtons::returnButton(dialog), nullptr);

    struct Field
    {
        const char *name;
        QWidget *widget;
        QString typed;
    };
    const Field fields[] = {
        { "template name", tab->nameField(), QStringLiteral(" B") },
        { "headline", tab->fieldRow(IPTCKey::headline)->lineEdit(), QStringLiteral("Final") },
        { "keyword entry", tab->listRow(IPTCKey::keywords)->entry(), QStringLiteral("playa") },
        { "the window", &dialog, QString() },
    };
    // Return and keypad Enter, and Ctrl+Return, which this tab leaves alone too.
    QList<Press> presses(std::begin(kReturns), std::end(kReturns));
    presses.append({ "Ctrl+Return", Qt::Key_Return, Qt::ControlModifier });
    for (const Field &field : fields) {
        field.widget->setFocus();
        QTest::keyClicks(field.widget, field.typed);
        for (const Press &press : presses) {
            SCOPED_TRACE(std::string(field.name) + ", " + press.name);
            QTest::keyClick(field.widget, press.key, press.modifiers);
            expectNothingWritten();
        }
    }
    // The edits went into the template, and only there; the keyword entry added its keyword.
    IPTCLibrary &library = IPTCLibrary::shared();
    EXPECT_EQ(library.templates().first().name, QStringLiteral("Liga B"));
    EXPECT_EQ(
        IPTCTemplateEdits::text(library, m_template, IPTCKey::headline), QStringLiteral("Final"));
    EXPECT_EQ(IPTCTemplateEdits::list(library, m_template, IPTCKey::keywords),
        QStringList({ QStringLiteral("x"), QStringLiteral("playa") }));

    // The button applies, replacing the photo's keywords as the template says.
    tab->applyButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_state.progress() && m_state.toast(); }, 30000));
    const QJsonObject tags = readBack();
    EXPECT_EQ(tags.value(QLatin1String("City")).toString(), QStringLiteral("Lugo"));
    EXPECT_EQ(tags.value(QLatin1String("Subject")).toArray(),
        QJsonArray({ QStringLiteral("x"), QStringLiteral("playa") }));
}

TEST_F(IPTCReturnKey, returnInTheCodesTabCreatesNoList)
{
    QDialog &dialog = openWindow(IPTCTab::codes);
    auto *tab = dialog.findChild<::IPTCCodesTab *>();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(tab->isShowingEmptyState());
    EXPECT_EQ(DialogButtons::returnButton(dialog), nullptr);
    for (const Press &press : kReturns) {
        SCOPED_TRACE(press.name);
        QTest::keyClick(&dialog, press.key, press.modifiers);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(IPTCLibrary::shared().codeLists().isEmpty());
        EXPECT_TRUE(tab->isShowingEmptyState());
    }
    // Its button still makes the first list.
    tab->firstListButton()->click();
    EXPECT_EQ(IPTCLibrary::shared().codeLists().size(), 1);
}

} // namespace
