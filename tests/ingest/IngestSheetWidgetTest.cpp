// The import sheet on screen: the set-up area gives way to the run area when Return starts the
// import, the result pane follows, the dialog refuses to close while the copy runs, and a
// damaged import history is named in the card's summary and kept aside by the import.

#include "ingest/ImportHistory.h"
#include "ingest/IngestRunner.h"
#include "ingest/IngestSheetTexts.h"
#include "ingest/IngestState.h"
#include "ingest/ui/IngestSheet.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "support/TempDir.h"
#include "views/common/ElidedLabel.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

class IngestSheetWidget : public ::testing::Test
{
protected:
    TempDir m_dir;
    Preferences m_preferences { m_dir.filePath(QStringLiteral("preferences.json")) };
    AppState m_state { m_preferences };
    QDialog m_dialog;
    IngestSheet *m_sheet = nullptr;
    QString m_card;
    QString m_dest;
    // The sheet reads the real import history instead of an empty one.
    bool m_realHistory = false;
    // Or this history, when set.
    std::function<ImportHistory::Contents()> m_history;

    void SetUp() override
    {
        for (int i = 1; i <= 3; ++i)
            m_dir.write(QStringLiteral("card/DCIM/100EOS/IMG_000%1.JPG").arg(i),
                QByteArray(30000 + i, char('a' + i)));
        m_card = m_dir.filePath(QStringLiteral("card"));
        m_dest = m_dir.mkdir(QStringLiteral("dest"));
        m_preferences.setValue(QStringLiteral("ingest.dest"), m_dest);
        m_preferences.setValue(QStringLiteral("ingest.open"), false);
        m_state.ingest().openIngest(m_card);

        IngestSheetModel::Hooks hooks = IngestSheetModel::Hooks::system();
        hooks.cards = [] { return QList<Volume>(); };
        hooks.ejector = [](const Volume &) { return QString(); };
        hooks.openFolder = [](const QString &) {};
        if (m_history)
            hooks.history = m_history;
        else if (!m_realHistory)
            hooks.history = [] { return ImportHistory::Contents(); };
        auto *layout = new QVBoxLayout(&m_dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        m_sheet = new IngestSheet(m_state, m_dialog, hooks);
        layout->addWidget(m_sheet);
        m_dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
        if (m_sheet->model().scanning()) {
            QSignalSpy scanned(&m_sheet->model(), &IngestSheetModel::scanFinished);
            ASSERT_TRUE(scanned.wait(30000));
        }
        QCoreApplication::processEvents();
    }

    void waitForPhase(IngestPhase phase)
    {
        const IngestRunner &runner = m_sheet->model().runner();
        QSignalSpy changed(&runner, &IngestRunner::phaseChanged);
        while (runner.phase() != phase)
            ASSERT_TRUE(changed.wait(10000));
        QCoreApplication::processEvents();
    }

    // Whether a label of the sheet that is shown has this text.
    bool showsText(const QString &text) const
    {
        const QList<QLabel *> labels = m_sheet->findChildren<QLabel *>();
        return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel *label) {
            return label->isVisibleTo(m_sheet) && label->text() == text;
        });
    }

    QString labelText(const char *name) const
    {
        const QLabel *label = m_sheet->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QString();
    }
};

} // namespace

TEST_F(IngestSheetWidget, AreasFollowTheRunnersPhase)
{
    EXPECT_EQ(m_sheet->model().source(), m_card);
    EXPECT_EQ(m_sheet->areaIndex(), 0);
    EXPECT_TRUE(m_sheet->importButton()->isEnabled());
    EXPECT_EQ(m_sheet->importButton()->text(), QStringLiteral("Importar 3 imágenes"));
    EXPECT_TRUE(
        labelText("barText").startsWith(QStringLiteral("Se copiarán 3 imágenes · 3 archivos · ")));
    EXPECT_EQ(labelText("folderLine"), QStringLiteral("dest/"));

    // Return presses the import button.
    QTest::keyClick(&m_dialog, Qt::Key_Return);
    EXPECT_EQ(m_sheet->model().runner().phase(), IngestPhase::copying);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_sheet->areaIndex(), 1);
    EXPECT_TRUE(m_sheet->findChild<QWidget *>(QStringLiteral("progressPane"))->isVisible());
    EXPECT_EQ(labelText("runTitle"), QStringLiteral("Copiando…"));

    waitForPhase(IngestPhase::finished);
    EXPECT_EQ(m_sheet->areaIndex(), 1);
    EXPECT_TRUE(m_sheet->findChild<QWidget *>(QStringLiteral("resultPane"))->isVisible());
    EXPECT_EQ(labelText("resultTitle"), QStringLiteral("Copia hecha y verificada"));
    EXPECT_EQ(labelText("statePill"), QStringLiteral("Correcta y verificada"));
    EXPECT_EQ(QDir(m_dest).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(m_sheet->findChild<QPushButton *>(QStringLiteral("openInApp"))->isDefault());

    // Once the run is over, Escape closes.
    QTest::keyClick(&m_dialog, Qt::Key_Escape);
    EXPECT_FALSE(m_dialog.isVisible());
}

TEST_F(IngestSheetWidget, ClosingIsRefusedWhileCopying)
{
    m_sheet->importButton()->click();
    ASSERT_TRUE(m_sheet->model().running());
    // Neither the window's close nor Escape closes the sheet under a running copy.
    EXPECT_FALSE(m_dialog.close());
    EXPECT_TRUE(m_dialog.isVisible());
    QTest::keyClick(&m_dialog, Qt::Key_Escape);
    EXPECT_TRUE(m_dialog.isVisible());

    // The run pane's "Cancelar" stops it; then "Cerrar" closes.
    QCoreApplication::processEvents();
    QPushButton *cancel = m_sheet->findChild<QPushButton *>(QStringLiteral("cancelRun"));
    ASSERT_TRUE(cancel);
    cancel->click();
    waitForPhase(IngestPhase::finished);
    QPushButton *close = m_sheet->findChild<QPushButton *>(QStringLiteral("closeSheet"));
    ASSERT_TRUE(close);
    close->click();
    EXPECT_FALSE(m_dialog.isVisible());
}

namespace {

class IngestSheetDamagedHistory : public IngestSheetWidget
{
protected:
    IngestSheetDamagedHistory()
    {
        m_realHistory = true;
        QFile history(ImportHistory::location());
        if (history.open(QIODevice::WriteOnly | QIODevice::Truncate))
            history.write(m_damaged);
    }
    ~IngestSheetDamagedHistory() override
    {
        ImportHistory::clear();
        for (const QString &copy : copies())
            QFile::remove(copy);
    }

    static QStringList copies()
    {
        const QString folder = QFileInfo(ImportHistory::location()).path();
        QStringList paths;
        for (const QString &name :
            QDir(folder).entryList({ QStringLiteral("importadas-ilegible-*") }, QDir::Files))
            paths.append(folder + QLatin1Char('/') + name);
        return paths;
    }

    const QByteArray m_damaged = "[\"IMG_0001.JPG|30002|1714557600\",7]";
};

} // namespace

TEST_F(IngestSheetDamagedHistory, TheSheetSaysSoAndTheImportKeepsItAside)
{
    EXPECT_TRUE(m_sheet->model().historyDamaged());
    // The summary's rows are shown once the sheet has drawn them.
    EXPECT_TRUE(QTest::qWaitFor([this] { return showsText(QStringLiteral("Historial")); }, 10000));
    EXPECT_TRUE(showsText(ingestDamagedHistoryText));
    EXPECT_TRUE(copies().isEmpty());

    m_sheet->importButton()->click();
    waitForPhase(IngestPhase::finished);
    EXPECT_EQ(labelText("resultTitle"), QStringLiteral("Copia hecha y verificada"));
    // The damaged file was copied aside, byte for byte, before the import's keys replaced it.
    const QStringList kept = copies();
    ASSERT_EQ(kept.size(), 1);
    QFile copy(kept.constFirst());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), m_damaged);
    const ImportHistory::Contents history = ImportHistory::read();
    EXPECT_FALSE(history.damaged);
    EXPECT_EQ(history.keys.size(), 3);
}

namespace {

// The card's first file was imported before.
class IngestSheetImportedBefore : public IngestSheetWidget
{
protected:
    IngestSheetImportedBefore()
    {
        m_history = [this] {
            const QFileInfo file(m_dir.filePath(QStringLiteral("card/DCIM/100EOS/IMG_0001.JPG")));
            ImportHistory::Contents contents;
            contents.keys.insert(QStringLiteral("%1|%2|%3")
                                     .arg(file.fileName())
                                     .arg(file.size())
                                     .arg(file.lastModified().toSecsSinceEpoch()));
            return contents;
        };
    }
};

} // namespace

// The summary's titles keep their whole text, the longest ("Ya importados") too.
TEST_F(IngestSheetImportedBefore, TheSummaryTitlesShowWhole)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return showsText(QStringLiteral("Ya importados")); }, 10000));
    for (const QLabel *label : m_sheet->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(m_sheet) || label->wordWrap())
            continue;
        // A label that shortens itself is judged by what it draws, which says "…" when short.
        const auto *elided = qobject_cast<const ElidedLabel *>(label);
        const QString text = elided ? elided->shown() : label->text();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width())
            << text.toStdString();
    }
}
