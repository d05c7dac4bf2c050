// The import sheet on screen: the set-up area gives way to the run area when Return starts the
// import, the result pane follows, the dialog refuses to close while the copy runs, and a
// damaged import history is named in the card's summary and kept aside by the import.

#include "ingest/ImportHistory.h"
#include "ingest/IngestRunner.h"
#include "ingest/IngestSheetTexts.h"
#include "ingest/IngestState.h"
#include "ingest/ui/DestCard.h"
#include "ingest/ui/IngestChip.h"
#include "ingest/ui/IngestSheet.h"
#include "model/AppState.h"
#include "naming/ui/NamePatternEditor.h"
#include "naming/ui/TokenChip.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"
#include "settings/Palette.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "views/common/ControlColors.h"
#include "views/common/Divider.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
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
    // The work disk's folder, below the test's folder.
    QString m_destName = QStringLiteral("dest");
    // The card's folder, below the test's folder, and the cards the sheet lists.
    QString m_cardName = QStringLiteral("card");
    std::function<QList<Volume>()> m_cards = [] { return QList<Volume>(); };
    // The volume every folder is on.
    QString m_volumeName = QStringLiteral("Disco de pruebas");

    void SetUp() override
    {
        for (int i = 1; i <= 3; ++i)
            m_dir.write(m_cardName + QStringLiteral("/DCIM/100EOS/IMG_000%1.JPG").arg(i),
                QByteArray(30000 + i, char('a' + i)));
        m_card = m_dir.filePath(m_cardName);
        m_dest = m_dir.mkdir(m_destName);
        m_preferences.setValue(QStringLiteral("ingest.dest"), m_dest);
        m_preferences.setValue(QStringLiteral("ingest.open"), false);
        m_state.ingest().openIngest(m_card);

        IngestSheetModel::Hooks hooks = IngestSheetModel::Hooks::system();
        hooks.cards = m_cards;
        hooks.volumeName = [name = m_volumeName](const QString &) { return name; };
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

    // Whether the whole of a label's text is on screen: nothing shortened, nothing wrapped
    // below its height.
    static bool whollyShown(const QLabel &label)
    {
        if (const auto *elided = qobject_cast<const ElidedLabel *>(&label); elided)
            return elided->shown() == label.text()
                && label.fontMetrics().horizontalAdvance(label.text())
                <= label.contentsRect().width();
        const QRect needed = label.fontMetrics().boundingRect(
            QRect(0, 0, label.contentsRect().width(), 100000), Qt::TextWordWrap, label.text());
        return needed.height() <= label.contentsRect().height()
            && needed.width() <= label.contentsRect().width();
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
    const IngestChip *pill = m_sheet->findChild<IngestChip *>(QStringLiteral("statePill"));
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->text(), QStringLiteral("Correcta y verificada"));
    EXPECT_EQ(pill->symbol(), QStringLiteral("checkmark.seal.fill"));
    EXPECT_EQ(QDir(m_dest).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(m_sheet->findChild<QPushButton *>(QStringLiteral("openInApp"))->isDefault());

    // Once the run is over, Escape closes.
    QTest::keyClick(&m_dialog, Qt::Key_Escape);
    EXPECT_FALSE(m_dialog.isVisible());
}

// The titles of a card's rows share one column, so that the controls beside them line up, even
// where a title is wider than the 150 points the column takes at least.
TEST_F(IngestSheetWidget, RowsOfACardLineUpTheirControls)
{
    m_sheet->model().setBackupOn(true);
    QCoreApplication::processEvents();
    const auto title = [this](const QString &text) -> QLabel * {
        for (QLabel *label : m_sheet->findChildren<QLabel *>()) {
            if (label->text() == text)
                return label;
        }
        return nullptr;
    };
    const auto left
        = [this](const QWidget *widget) { return widget->mapTo(m_sheet, QPoint()).x(); };
    const auto chooserOf
        = [](const QLabel *label) { return label->parentWidget()->layout()->itemAt(1)->widget(); };
    QComboBox *structure = nullptr;
    for (QComboBox *box : m_sheet->findChildren<QComboBox *>()) {
        if (box->itemText(0) == QStringLiteral("Directamente en el destino"))
            structure = box;
    }
    ASSERT_TRUE(structure);
    const QList<QList<std::pair<QString, QWidget *>>> cards {
        { { QStringLiteral("Organizar en"), structure },
            { QStringLiteral("Nombre de la sesión"),
                m_sheet->findChild<QWidget *>(QStringLiteral("sessionField")) },
            { QStringLiteral("Quedará en"),
                m_sheet->findChild<QWidget *>(QStringLiteral("folderLine")) } },
        { { QStringLiteral("Disco de trabajo"), nullptr },
            { QStringLiteral("Copia de seguridad"), nullptr } },
    };
    for (const QList<std::pair<QString, QWidget *>> &rows : cards) {
        const QLabel *first = title(rows.first().first);
        ASSERT_TRUE(first);
        for (const auto &[text, given] : rows) {
            SCOPED_TRACE(text.toStdString());
            const QLabel *label = title(text);
            ASSERT_TRUE(label);
            const QWidget *control = given ? given : chooserOf(label);
            ASSERT_TRUE(control);
            EXPECT_GE(label->width(), 150);
            EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width());
            EXPECT_EQ(label->width(), first->width());
            EXPECT_EQ(left(control), left(label) + label->width() + 14);
        }
    }
}

// Each section card's header symbol is as tall as its 15-point title.
TEST_F(IngestSheetWidget, ASectionsSymbolIsAsTallAsItsTitle)
{
    QStringList titles;
    for (const QFrame *card : m_sheet->findChildren<QFrame *>(QStringLiteral("ingestSection"))) {
        const QLayout *header = card->layout()->itemAt(0)->layout();
        ASSERT_TRUE(header);
        const auto *symbol = qobject_cast<const QLabel *>(header->itemAt(0)->widget());
        const auto *title = qobject_cast<const QLabel *>(header->itemAt(1)->widget());
        ASSERT_TRUE(symbol && title);
        SCOPED_TRACE(title->text().toStdString());
        titles.append(title->text());
        EXPECT_EQ(title->font().pointSizeF(), 15);
        const int side = SymbolDrawing::pixels(15);
        EXPECT_EQ(symbol->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
    }
    EXPECT_EQ(titles,
        QStringList({ QStringLiteral("Destino"), QStringLiteral("Carpetas"),
            QStringLiteral("Nombres de archivo"), QStringLiteral("Opciones") }));
}

// The sheet's dividers, across and between the columns, are the windows' own faint line.
TEST_F(IngestSheetWidget, TheDividersAreTheWindowsFaintLine)
{
    // The most opaque pixel of a line drawn on its own, over nothing.
    const auto lineColour = [](QWidget &line) {
        QImage picture(line.size(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        line.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        QColor strongest(0, 0, 0, 0);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor colour = picture.pixelColor(x, y);
                if (colour.alpha() > strongest.alpha())
                    strongest = colour;
            }
        }
        return strongest;
    };
    QWidget holder;
    QFrame *faint = faintDivider(&holder);
    faint->resize(40, 3);
    const QColor expected = lineColour(*faint);
    ASSERT_GT(expected.alpha(), 0);

    int across = 0;
    int upright = 0;
    for (QFrame *line : m_sheet->findChildren<QFrame *>()) {
        if (line->frameShape() != QFrame::HLine && line->frameShape() != QFrame::VLine)
            continue;
        (line->frameShape() == QFrame::HLine ? across : upright) += 1;
        SCOPED_TRACE(line->parentWidget()->objectName().toStdString());
        EXPECT_EQ(lineColour(*line).name(QColor::HexArgb), expected.name(QColor::HexArgb));
    }
    // Under the header, over the bottom bar, in the source column and in the options card; and
    // the one between the columns.
    EXPECT_EQ(across, 4);
    EXPECT_EQ(upright, 1);
}

// The destination's path, when too long for its line, loses its start: its end, the folder the
// copies go to, stays in sight.
TEST_F(IngestSheetWidget, ALongDestinationPathKeepsItsEnd)
{
    const QFrame *chooser = m_sheet->findChild<QFrame *>(QStringLiteral("diskChooser"));
    ASSERT_TRUE(chooser);
    auto *path = chooser->findChild<ElidedLabel *>();
    ASSERT_TRUE(path);
    // The sheet's own destination, so that the sheet showing it again (when the free space on
    // its disk is measured) shows the same path.
    const QString longPath = m_dir.mkdir(
        QStringLiteral("TARJETA_SD_DE_LA_SEGUNDA_CAMARA/Clientes/2026/Junio/Boda de Ana y Luis"));
    m_sheet->model().setDestPath(longPath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path->text() == longPath; }));
    path->setFixedWidth(path->fontMetrics().horizontalAdvance(longPath) / 2);
    QCoreApplication::processEvents();
    const QString shown = path->shown();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Boda de Ana y Luis"))) << shown.toStdString();
}

// Without a file on the card the name's examples are of this very moment, seconds and all.
TEST_F(IngestSheetWidget, WithoutFilesTheNamesExamplesAreTakenNow)
{
    QSignalSpy scanned(&m_sheet->model(), &IngestSheetModel::scanFinished);
    m_sheet->model().selectSource(m_dir.mkdir(QStringLiteral("vacia")));
    ASSERT_TRUE(scanned.wait(30000));
    ASSERT_TRUE(m_sheet->model().items().isEmpty());
    auto *editor = m_sheet->findChild<NamePatternEditor *>();
    ASSERT_TRUE(editor);
    NamePattern pattern;
    pattern.tokens = { NameToken::make(NameToken::Kind::time) };
    pattern.separator = QStringLiteral("_");
    const QDateTime before = QDateTime::currentDateTime();
    m_sheet->model().setNamePattern(pattern);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->chipsInOrder().size() == 1; }));
    const QDateTime after = QDateTime::currentDateTime();
    // Every second the sheet may have drawn in.
    QStringList moments;
    QDateTime at = before;
    at.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
    for (; at <= after; at = at.addSecs(1))
        moments.append(at.toString(QStringLiteral("HHmmss")));
    const QString chip = editor->chipsInOrder().constFirst()->exampleText();
    EXPECT_TRUE(moments.contains(chip)) << chip.toStdString();
    const QString name = editor->previewName()->text();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".NEF"))) << name.toStdString();
    EXPECT_TRUE(moments.contains(name.chopped(4))) << name.toStdString();
}

// The path's tooltip reads as the path itself: markup in a folder's name is shown, not obeyed.
TEST_F(IngestSheetWidget, TheDestinationPathsTooltipShowsTheNameAsWritten)
{
    const QFrame *chooser = m_sheet->findChild<QFrame *>(QStringLiteral("diskChooser"));
    ASSERT_TRUE(chooser);
    auto *path = chooser->findChild<ElidedLabel *>();
    ASSERT_TRUE(path);
    for (const QString &name : { QStringLiteral("Boda <b>Ana</b> & Luis"),
             QStringLiteral("<img src=\"x.png\">"), QStringLiteral("Fotos  de &amp; 2026") }) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = m_dir.mkdir(name);
        m_sheet->model().setDestPath(folder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return path->text() == folder; }));
        const QString tip = path->toolTip();
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(Qt::mightBeRichText(tip) ? shown.toPlainText() : tip, folder)
            << tip.toStdString();
    }
}

// At the sheet's smallest size (the test screen's) the right column's cards, the name editor
// shown, stand whole inside the column: nothing is cut off at its right edge.
TEST_F(IngestSheetWidget, TheCardsFitTheColumnAtTheSheetsSize)
{
    m_sheet->model().setBackupOn(true);
    m_sheet->model().setRenameOn(true);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_sheet->width(), 980);
    const QList<QFrame *> cards = m_sheet->findChildren<QFrame *>(QStringLiteral("ingestSection"));
    ASSERT_EQ(cards.size(), 4);
    const QWidget *panes = cards.first()->parentWidget();
    const QWidget *viewport = panes->parentWidget();
    ASSERT_TRUE(viewport);
    EXPECT_LE(panes->width(), viewport->width());
    for (const QFrame *card : cards) {
        ASSERT_TRUE(card->isVisibleTo(m_sheet));
        EXPECT_LE(card->mapTo(viewport, QPoint(card->width(), 0)).x(), viewport->width() - 24);
    }
}

// The bottom bar's texts, its buttons' titles included, are 13.5 points; its buttons are large.
TEST_F(IngestSheetWidget, TheBottomBarSpeaksAtThirteenAndAHalfPoints)
{
    QPushButton *import = m_sheet->importButton();
    QPushButton *cancel = nullptr;
    for (QPushButton *button : import->parentWidget()->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Cancelar"))
            cancel = button;
    }
    ASSERT_TRUE(cancel);
    for (const QWidget *widget : { static_cast<QWidget *>(import), static_cast<QWidget *>(cancel),
             static_cast<QWidget *>(m_sheet->findChild<QLabel *>(QStringLiteral("barText"))) }) {
        SCOPED_TRACE(widget->metaObject()->className());
        EXPECT_EQ(widget->font().pointSizeF(), 13.5);
    }
    EXPECT_GE(import->height(), 32);
    EXPECT_EQ(cancel->height(), import->height());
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
    // A large button, as tall as the bottom bar's.
    EXPECT_GE(cancel->height(), 32);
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
            // Dated as the scan dates a file without a capture date: by its birth, where the
            // file system keeps it. Its last change may fall in the next second.
            const QDateTime date
                = file.birthTime().isValid() ? file.birthTime() : file.lastModified();
            ImportHistory::Contents contents;
            contents.keys.insert(QStringLiteral("%1|%2|%3")
                                     .arg(file.fileName())
                                     .arg(file.size())
                                     .arg(date.toSecsSinceEpoch()));
            return contents;
        };
    }
};

} // namespace

// The summary's titles keep their whole text, the longest ("Ya importados") too.
TEST_F(IngestSheetImportedBefore, TheSummaryTitlesShowWhole)
{
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return showsText(QStringLiteral("Ya importados")); }, 10000));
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

namespace {

// Copies organised by date and session.
class IngestSheetBySession : public IngestSheetWidget
{
protected:
    IngestSheetBySession()
    {
        m_preferences.setValue(QStringLiteral("ingest.structure"), QStringLiteral("date"));
    }
};

} // namespace

TEST_F(IngestSheetBySession, TheSheetAndTheResultSayWhereTheFilesReallyGo)
{
    auto *session = m_sheet->findChild<QLineEdit *>(QStringLiteral("sessionField"));
    ASSERT_TRUE(session);
    QTest::keyClicks(session, QStringLiteral("Final Copa"));
    auto *line = m_sheet->findChild<ElidedLabel *>(QStringLiteral("folderLine"));
    ASSERT_TRUE(line);
    ASSERT_TRUE(QTest::qWaitFor(
        [line] { return line->text().endsWith(QStringLiteral(" Final Copa/")); }, 10000));
    // "dest/<day> Final Copa/", all of it on screen.
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("dest/")));
    EXPECT_TRUE(QTest::qWaitFor([line] { return whollyShown(*line); }, 10000))
        << line->text().toStdString() << " in " << line->contentsRect().width();
    const QString folder = line->text().mid(QStringLiteral("dest/").size()).chopped(1);
    // The line can be selected to copy it, and the selection shows.
    const QImage unselected = line->grab().toImage();
    line->setSelection(0, int(line->text().size()));
    EXPECT_EQ(line->selectedText(), line->text());
    EXPECT_NE(line->grab().toImage(), unselected);
    line->setSelection(0, 0);

    m_sheet->importButton()->click();
    waitForPhase(IngestPhase::finished);
    const QString copies = m_dest + QLatin1Char('/') + folder;
    EXPECT_EQ(QDir(copies).entryList(QDir::Files).size(), 3);
    // The card names the volume that holds the disk's folder, then that folder.
    auto *where = m_sheet->findChild<ElidedLabel *>(QStringLiteral("destFolder"));
    ASSERT_TRUE(where);
    EXPECT_EQ(where->text(), QStringLiteral("Disco de pruebas › ") + m_destName);
    EXPECT_TRUE(QTest::qWaitFor([where] { return where->isVisible(); }, 10000));
}

namespace {

// A work disk folder far too long for its card's line.
class IngestSheetLongDestination : public IngestSheetWidget
{
protected:
    IngestSheetLongDestination()
    {
        m_destName = QStringLiteral("Archivo fotográfico/") + QString(120, u'a')
            + QStringLiteral("/Final ") + QString(240, u'b') + QStringLiteral(" fin");
    }
};

} // namespace

TEST_F(IngestSheetLongDestination, TheCardsLocationIsShortenedInItsMiddle)
{
    m_sheet->importButton()->click();
    waitForPhase(IngestPhase::finished);
    auto *where = m_sheet->findChild<ElidedLabel *>(QStringLiteral("destFolder"));
    ASSERT_TRUE(where);
    EXPECT_EQ(where->text(), QStringLiteral("Disco de pruebas › ") + QFileInfo(m_dest).fileName());
    ASSERT_TRUE(QTest::qWaitFor([where] { return where->isVisible(); }, 10000));
    // Its start and its end stay, "…" between them, on one line within the card.
    const QString shown = where->shown();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Disco de pruebas › Final")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("bbb fin"))) << shown.toStdString();
    EXPECT_LE(where->fontMetrics().horizontalAdvance(shown), where->contentsRect().width());
    EXPECT_LE(where->geometry().right(), where->parentWidget()->width());
    // Within the card's 18 points of padding, 8 points before them at the least.
    EXPECT_LE(where->geometry().x() + where->width(), where->parentWidget()->width() - 18 - 8);
}

// ---- The run area's chips and cards -----------------------------------------------------------

namespace {

struct StepCase
{
    const char *name;
    bool done;
    bool active;
    // The badge: a green check, else the number in a circle of this colour (over black).
    bool check;
    QColor circle;
    bool primaryText;
};

QImage shotOf(QWidget &widget)
{
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(IngestChip, AStepIsANumberedBadgeInACircleThatTurnsIntoAGreenCheckWhenDone)
{
    const QColor primary(235, 235, 235);
    const QColor secondary(140, 140, 140);
    const StepCase cases[] = {
        { "active", false, true, false, Palette::accent(), true },
        { "waiting", false, false, false, QColor(47, 47, 47), false },
        { "done", true, false, true, QColor(), true },
    };
    for (const StepCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IngestChip> chip(IngestChip::step(
            2, QStringLiteral("Verificar"), c.done, c.active, primary, secondary, nullptr));
        EXPECT_EQ(chip->text(), QStringLiteral("Verificar"));
        EXPECT_EQ(chip->textColour(), c.primaryText ? primary : secondary);
        const QImage shot = shotOf(*chip);
        const QRectF badge = chip->badgeRect();
        EXPECT_EQ(badge.size(), QSizeF(IngestChip::kBadgeSide, IngestChip::kBadgeSide));
        EXPECT_EQ(badge.left(), IngestChip::kPaddingX);
        EXPECT_GE(chip->height(), IngestChip::kBadgeSide + 2 * IngestChip::kPaddingY);
        if (c.check) {
            EXPECT_EQ(chip->symbol(), QStringLiteral("checkmark.circle.fill"));
            EXPECT_FALSE(chip->number().has_value());
            // Somewhere in the badge the check's green shows.
            bool green = false;
            for (int y = int(badge.top()); y < int(badge.bottom()); ++y) {
                for (int x = int(badge.left()); x < int(badge.right()); ++x)
                    green = green || near(shot.pixelColor(x, y), QColor(48, 209, 88), 30);
            }
            EXPECT_TRUE(green);
        } else {
            ASSERT_TRUE(chip->number().has_value());
            EXPECT_EQ(*chip->number(), 2);
            // The circle's rim, clear of the digit and of the capsule's own fill.
            const QPointF rim(badge.center().x(), badge.top() + 2);
            const QColor capsule = shot.pixelColor(2, chip->height() / 2);
            const QColor seen = shot.pixelColor(rim.toPoint());
            EXPECT_TRUE(near(seen, c.circle, 14)) << seen.name().toStdString();
            EXPECT_FALSE(near(seen, capsule, 3));
        }
    }
}

TEST(IngestChip, TheStatePillShowsItsSymbolAndTextInThePillColour)
{
    const QColor orange(255, 159, 10);
    std::unique_ptr<IngestChip> pill(IngestChip::statePill(
        { QStringLiteral("2 errores"), QStringLiteral("exclamationmark.triangle.fill") }, orange,
        nullptr));
    EXPECT_EQ(pill->text(), QStringLiteral("2 errores"));
    EXPECT_EQ(pill->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(pill->symbolColour(), orange);
    EXPECT_EQ(pill->textColour(), orange);
    QColor fill = orange;
    fill.setAlphaF(0.15f);
    EXPECT_EQ(pill->fill(), fill);
    const QImage shot = shotOf(*pill);
    // The symbol is drawn in the pill's colour before the text.
    const QRectF badge = pill->badgeRect();
    bool drawn = false;
    for (int y = int(badge.top()); y < int(badge.bottom()); ++y) {
        for (int x = int(badge.left()); x < int(badge.right()); ++x)
            drawn = drawn || near(shot.pixelColor(x, y), orange, 30);
    }
    EXPECT_TRUE(drawn);
    const QFontMetricsF metrics(pill->font());
    EXPECT_GE(pill->width(), 2 * IngestChip::kPaddingX + badge.width());
}

TEST(DestCard, TheBorderIsOneAndAHalfPointsForErrorsAndOneOtherwise)
{
    const QColor border(255, 159, 10);
    for (const double width : { 1.5, 1.0 }) {
        SCOPED_TRACE(width);
        DestCard card(border, width);
        card.resize(300, 260);
        QImage shot(card.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::black);
        card.render(&shot);
        const int y = 130;
        // Through the left edge: the first column wholly border, the second half border for
        // 1.5, none for 1; then the fill.
        const int fill = qGray(shot.pixel(10, y));
        EXPECT_NEAR(shot.pixelColor(0, y).red(), 255, 3);
        const int second = shot.pixelColor(1, y).red();
        if (width > 1)
            EXPECT_NEAR(second, 128 + fill / 2, 12);
        else
            EXPECT_NEAR(second, fill, 3);
        EXPECT_EQ(card.borderWidth(), width);
    }
}

namespace {

// A card with a file whose camera name is far too long for the name preview, imported under
// the names the camera gave.
class IngestSheetLongFileName : public IngestSheetWidget
{
protected:
    IngestSheetLongFileName()
    {
        m_dir.write(QStringLiteral("card/DCIM/100EOS/") + longName, QByteArray(20000, 'z'));
        m_preferences.setValue(QStringLiteral("ingest.renameOn"), false);
    }

    const QString longName = QStringLiteral("Boda_de_Laura_y_Pablo_en_la_playa_de_la_Concha_"
                                            "al_atardecer_toma_principal_0001.JPG");
};

} // namespace

TEST_F(IngestSheetLongFileName, ThePreviewShortensBothNamesInTheirMiddle)
{
    const auto named
        = [this](const QString &name) { return m_sheet->findChildren<ElidedLabel *>(name); };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return named(QStringLiteral("previewSource")).size() == 4; }, 10000));
    const QList<ElidedLabel *> sources = named(QStringLiteral("previewSource"));
    const QList<ElidedLabel *> targets = named(QStringLiteral("previewTarget"));
    ASSERT_EQ(sources.size(), 4);
    ASSERT_EQ(targets.size(), 4);
    for (const QList<ElidedLabel *> &column : { sources, targets }) {
        const auto found = std::find_if(column.cbegin(), column.cend(),
            [this](const ElidedLabel *label) { return label->text() == longName; });
        ASSERT_NE(found, column.cend());
        const ElidedLabel *label = *found;
        ASSERT_TRUE(QTest::qWaitFor([label] { return label->isVisible(); }, 10000));
        // Its start and its extension stay, "…" between them, on one line within its room.
        const QString shown = label->shown();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Bo"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral(".JPG"))) << shown.toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    EXPECT_EQ(sources.constFirst()->width(), 170);
    // The short names show whole.
    for (const ElidedLabel *label : sources + targets) {
        if (label->text() != longName) {
            EXPECT_EQ(label->shown(), label->text());
        }
    }
}

// Between the two names of a preview row, the arrow is drawn in the interface's tertiary text
// colour.
TEST_F(IngestSheetWidget, ThePreviewsArrowIsInTheTertiaryColour)
{
    const auto arrows
        = [this] { return m_sheet->findChildren<QLabel *>(QStringLiteral("previewArrow")); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrows().size() == 3; }, 10000));
    for (const QLabel *arrow : arrows()) {
        const QImage expected = Symbol::pixmap(QStringLiteral("arrow.right"), tertiaryTextColor(),
            SymbolDrawing::pixels(10), arrow->devicePixelRatioF())
                                    .toImage();
        EXPECT_EQ(arrow->pixmap().toImage(), expected);
    }
}

// A work disk that cannot take the copies: its card lists the error lines in a dark rounded box
// (black at 25 % over the card, corners of 6, 8 of padding), every line selectable.
TEST_F(IngestSheetWidget, ADisksErrorLinesSitInADarkRoundedBox)
{
    m_dir.write(QStringLiteral("blocker"), QByteArray("not a folder"));
    m_preferences.setValue(
        QStringLiteral("ingest.dest"), m_dir.filePath(QStringLiteral("blocker/dest")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_sheet->importButton()->isEnabled(); }, 10000));
    m_sheet->importButton()->click();
    waitForPhase(IngestPhase::finished);
    EXPECT_EQ(labelText("resultTitle"), QStringLiteral("Importación con problemas"));
    auto *box = m_sheet->findChild<QFrame *>(QStringLiteral("destErrors"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->isVisible(); }, 10000));
    const auto *lines = box->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->isReadOnly());
    EXPECT_EQ(lines->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(lines->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(lines->toPlainText().split(QLatin1Char('\n')).size(),
        m_sheet->model().runner().dests().constFirst().errors.size());
    // The lines scroll in an area 130 high at most, which the box pads by 8 on every side.
    EXPECT_EQ(lines->height(), 130);
    EXPECT_EQ(box->layout()->contentsMargins(), QMargins(8, 8, 8, 8));
    EXPECT_EQ(box->height(), lines->height() + 2 * 8);

    QWidget *card = box->parentWidget();
    const QImage picture
        = m_dialog.grab(QRect(card->mapTo(&m_dialog, QPoint()), card->size())).toImage();
    const qreal ratio = picture.devicePixelRatio();
    const auto at = [&](int x, int y) { return picture.pixelColor(QPoint(x, y) * ratio); };
    const int middle = box->y() + box->height() / 2;
    // Inside the padding, and on the card just left of the box.
    const QColor inside = at(box->x() + 3, middle);
    const QColor outside = at(box->x() - 3, middle);
    for (const auto &[darkened, under] : { std::pair(inside.red(), outside.red()),
             std::pair(inside.green(), outside.green()), std::pair(inside.blue(), outside.blue()) })
        EXPECT_NEAR(darkened, under * 0.75, 3)
            << inside.name().toStdString() << " over " << outside.name().toStdString();
    // Its corners are rounded off: the very corner is the card's.
    const QColor corner = at(box->x(), box->y());
    EXPECT_NEAR(corner.red(), outside.red(), 3) << corner.name().toStdString();
}

// Two disks, the backup one unable to take the copies: the cards stand side by side from the same
// top, each as tall as its own content, so the card without error lines stays short.
TEST_F(IngestSheetWidget, EachDisksCardTakesItsOwnHeight)
{
    m_dir.write(QStringLiteral("blocker"), QByteArray("not a folder"));
    m_preferences.setValue(QStringLiteral("ingest.backupOn"), true);
    m_preferences.setValue(
        QStringLiteral("ingest.backup"), m_dir.filePath(QStringLiteral("blocker/backup")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_sheet->importButton()->isEnabled(); }, 10000));
    m_sheet->importButton()->click();
    waitForPhase(IngestPhase::finished);
    auto *box = m_sheet->findChild<QFrame *>(QStringLiteral("destErrors"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->isVisible(); }, 10000));
    QList<DestCard *> cards = m_sheet->findChildren<DestCard *>();
    ASSERT_EQ(cards.size(), 2);
    std::sort(cards.begin(), cards.end(),
        [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
    const DestCard *work = cards.at(0);
    const DestCard *backup = cards.at(1);
    ASSERT_EQ(box->parentWidget(), backup);
    EXPECT_TRUE(work->findChildren<QFrame *>(QStringLiteral("destErrors")).isEmpty());
    EXPECT_EQ(work->y(), backup->y());
    EXPECT_EQ(work->height(), std::max(250, work->sizeHint().height()));
    EXPECT_LT(work->height(), backup->height());
}

// A switch row turns its switch wherever it is clicked: on its title and on its hint too.
TEST_F(IngestSheetWidget, ASwitchRowTurnsItsSwitchWhereverItIsClicked)
{
    const IngestSheetModel &model = m_sheet->model();
    const QList<std::pair<QString, std::function<bool()>>> rows {
        { QStringLiteral("Verificar las copias"), [&model] { return model.fullVerify(); } },
        { QStringLiteral("No volver a importar lo ya importado"),
            [&model] { return model.skipImported(); } },
        { QStringLiteral("Incluir vídeos"), [&model] { return model.includeVideo(); } },
        { QStringLiteral("Expulsar la tarjeta al terminar"),
            [&model] { return model.ejectAfter(); } },
        { QStringLiteral("Abrir la carpeta en Kavlo al terminar"),
            [&model] { return model.openAfter(); } },
    };
    for (const auto &[title, value] : rows) {
        QLabel *titleLabel = nullptr;
        for (QLabel *label : m_sheet->findChildren<QLabel *>()) {
            if (label->text() == title)
                titleLabel = label;
        }
        ASSERT_TRUE(titleLabel) << title.toStdString();
        QWidget *row = titleLabel->parentWidget();
        const QCheckBox *box = row->findChild<QCheckBox *>();
        ASSERT_TRUE(box) << title.toStdString();
        QList<QLabel *> texts = row->findChildren<QLabel *>();
        texts.removeIf([](const QLabel *label) { return label->text().isEmpty(); });
        for (QLabel *text : std::as_const(texts)) {
            const bool before = value();
            QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
            EXPECT_NE(value(), before) << text->text().toStdString();
            EXPECT_EQ(box->isChecked(), value()) << text->text().toStdString();
        }
        EXPECT_EQ(
            texts.size(), title == QStringLiteral("Abrir la carpeta en Kavlo al terminar") ? 1 : 2)
            << title.toStdString();
    }
}

// With no card connected the source column keeps within its width, its message shown whole.
TEST_F(IngestSheetWidget, TheSourceColumnKeepsWithinItsWidth)
{
    const QLabel *message = nullptr;
    for (const QLabel *label : m_sheet->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("No hay ninguna tarjeta conectada."))
            message = label;
    }
    ASSERT_TRUE(message);
    ASSERT_TRUE(message->isVisibleTo(m_sheet));
    const QWidget *pane = message->parentWidget();
    ASSERT_TRUE(pane->parentWidget());
    EXPECT_LE(pane->width(), pane->parentWidget()->width());
    EXPECT_LE(message->mapTo(pane, QPoint(message->width(), 0)).x(), pane->width() - 22);
    EXPECT_TRUE(whollyShown(*message));
}

namespace {

// Two cards listed, the card being read among them.
class IngestSheetTwoCards : public IngestSheetWidget
{
protected:
    IngestSheetTwoCards()
    {
        const QList<Volume> cards { Volume { m_dir.filePath(QStringLiteral("card")),
                                        QStringLiteral("EOS_DIGITAL") },
            Volume { m_dir.mkdir(QStringLiteral("other")), QStringLiteral("NIKON Z6") } };
        m_cards = [cards] { return cards; };
    }
};

// A folder chosen as the source whose name is longer than the column.
class IngestSheetLongFolderName : public IngestSheetWidget
{
protected:
    IngestSheetLongFolderName()
    {
        m_cardName
            = QStringLiteral("Tarjeta de la boda ") + QString(120, u'a') + QStringLiteral(" fin");
    }
};

} // namespace

// The card rows stand 14 points apart, as every element of the source column does.
TEST_F(IngestSheetTwoCards, TheCardRowsStandFourteenPointsApart)
{
    const auto rows = [this] {
        QList<QPushButton *> found;
        for (QPushButton *button : m_sheet->findChildren<QPushButton *>()) {
            if (button->accessibleName() == QStringLiteral("EOS_DIGITAL")
                || button->accessibleName() == QStringLiteral("NIKON Z6"))
                found.append(button);
        }
        return found;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 2; }, 10000));
    QCoreApplication::processEvents();
    QList<QPushButton *> shown = rows();
    std::sort(shown.begin(), shown.end(),
        [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    EXPECT_EQ(shown.at(0)->height(), 40);
    EXPECT_EQ(shown.at(1)->y() - (shown.at(0)->y() + shown.at(0)->height()), 14);
}

// A long folder name stays on one line in its row, shortened in its middle, and the row keeps
// within the column.
TEST_F(IngestSheetLongFolderName, TheFolderRowShortensItsNameInTheMiddle)
{
    QCoreApplication::processEvents();
    const ElidedLabel *name = nullptr;
    for (const ElidedLabel *label : m_sheet->findChildren<ElidedLabel *>()) {
        if (label->text() == m_cardName)
            name = label;
    }
    ASSERT_TRUE(name);
    const QWidget *row = name->parentWidget();
    const QWidget *pane = row->parentWidget();
    ASSERT_TRUE(pane->parentWidget());
    EXPECT_LE(pane->width(), pane->parentWidget()->width());
    EXPECT_LE(row->mapTo(pane, QPoint(row->width(), 0)).x(), pane->width() - 22);
    const QString shown = name->shown();
    EXPECT_NE(shown, m_cardName);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Tarjeta"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" fin"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_LE(name->fontMetrics().horizontalAdvance(shown), name->contentsRect().width());
}

// "Elegir carpeta…" and the refresh button beside it are large controls, as tall as the bottom
// bar's buttons.
TEST_F(IngestSheetWidget, TheSourceButtonsAreLargeControls)
{
    const QPushButton *choose = m_sheet->findChild<QPushButton *>(QStringLiteral("chooseFolder"));
    const QPushButton *refresh = nullptr;
    for (const QPushButton *button : m_sheet->findChildren<QPushButton *>()) {
        if (button->toolTip() == QStringLiteral("Buscar tarjetas"))
            refresh = button;
    }
    ASSERT_TRUE(choose);
    ASSERT_TRUE(refresh);
    EXPECT_GE(choose->height(), 32);
    EXPECT_EQ(refresh->height(), choose->height());
    EXPECT_EQ(choose->height(), m_sheet->importButton()->height());
}

// Each disk box's "Elegir…" is a large control, as tall as the bottom bar's buttons.
TEST_F(IngestSheetWidget, TheDiskChoosersButtonsAreLargeControls)
{
    // The backup's box is laid out once it is shown.
    m_preferences.setValue(QStringLiteral("ingest.backupOn"), true);
    const QList<QPushButton *> chooses
        = m_sheet->findChildren<QPushButton *>(QStringLiteral("chooseDisk"));
    ASSERT_EQ(chooses.size(), 2);
    for (const QPushButton *choose : chooses) {
        EXPECT_EQ(choose->text(), QStringLiteral("Elegir…"));
        ASSERT_TRUE(QTest::qWaitFor([choose] { return choose->isVisible(); }, 10000));
        EXPECT_EQ(choose->height(), m_sheet->importButton()->height());
    }
    EXPECT_GE(m_sheet->importButton()->height(), 32);
}

// ---- The result pane's rows and the steps display --------------------------------------------

// A destination card's count lines stand 6 points apart, closer than the card's parts (14).
TEST_F(IngestSheetWidget, ACardsCountLinesStandSixPointsApart)
{
    m_sheet->importButton()->click();
    waitForPhase(IngestPhase::finished);
    QList<QLabel *> labels = m_sheet->findChildren<QLabel *>(QStringLiteral("countLabel"));
    ASSERT_EQ(labels.size(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return labels.constFirst()->isVisible(); }, 10000));
    std::sort(labels.begin(), labels.end(),
        [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    EXPECT_EQ(labels.at(0)->text(), QStringLiteral("Copiadas ahora"));
    for (qsizetype i = 1; i < labels.size(); ++i) {
        SCOPED_TRACE(labels.at(i)->text().toStdString());
        const QWidget *above = labels.at(i - 1);
        EXPECT_EQ(labels.at(i)->y() - (above->y() + above->height()), 6);
    }
}

namespace {

// An import without the full check: its result offers "Verificar ahora".
class IngestSheetCheckedLater : public IngestSheetWidget
{
protected:
    IngestSheetCheckedLater()
    {
        m_preferences.setValue(QStringLiteral("ingest.fullVerify"), false);
    }
};

} // namespace

// The result's actions are large controls, as tall as the bottom bar's buttons.
TEST_F(IngestSheetCheckedLater, TheResultsActionsAreLargeControls)
{
    m_sheet->importButton()->click();
    waitForPhase(IngestPhase::finished);
    EXPECT_EQ(labelText("resultTitle"), QStringLiteral("Copia hecha"));
    for (const char *name : { "verifyNow", "openInApp", "closeSheet" }) {
        SCOPED_TRACE(name);
        const auto *action = m_sheet->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_TRUE(action);
        ASSERT_TRUE(QTest::qWaitFor([action] { return action->isVisible(); }, 10000));
        EXPECT_GE(action->height(), 32);
    }
}

// The chevron between "Copiar" and "Verificar" is drawn in the shared tertiary text colour.
TEST_F(IngestSheetWidget, TheStepsChevronIsInTheTertiaryColour)
{
    m_sheet->importButton()->click();
    QCoreApplication::processEvents();
    waitForPhase(IngestPhase::finished);
    const auto *chevron = m_sheet->findChild<QLabel *>(QStringLiteral("stepsChevron"));
    ASSERT_TRUE(chevron);
    const QImage expected = Symbol::pixmap(QStringLiteral("chevron.right"), tertiaryTextColor(),
        SymbolDrawing::pixels(14), chevron->devicePixelRatioF())
                                .toImage();
    EXPECT_EQ(chevron->pixmap().toImage(), expected);
}

namespace {

struct SymbolSize
{
    const char *name;
    double points;
};

// A symbol's side as drawn, in device-independent pixels.
QSize drawnSide(const QLabel &label)
{
    return label.pixmap().deviceIndependentSize().toSize();
}

QSize sideOf(double points)
{
    const int side = SymbolDrawing::pixels(points);
    return QSize(side, side);
}

// Every symbol label of each name under `root` is drawn at its points' side.
void expectSizedInPoints(const QWidget &root, std::initializer_list<SymbolSize> cases)
{
    for (const SymbolSize &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QLabel *> labels = root.findChildren<QLabel *>(QLatin1String(c.name));
        ASSERT_FALSE(labels.isEmpty());
        for (const QLabel *label : labels)
            EXPECT_EQ(drawnSide(*label), sideOf(c.points));
    }
}

} // namespace

// The source rows draw their symbols at their point sizes on the screen, as their titles are:
// the card's or folder's symbol at 16 points, the selected row's check at 12.
TEST_F(IngestSheetTwoCards, TheSourceRowsSymbolsAreSizedInPoints)
{
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return m_sheet->findChildren<QLabel *>(QStringLiteral("sourceSymbol")).size() == 2;
        },
        10000));
    expectSizedInPoints(*m_sheet, { { "sourceSymbol", 16 }, { "sourceCheck", 12 } });
    // One row is selected: one check.
    EXPECT_EQ(m_sheet->findChildren<QLabel *>(QStringLiteral("sourceCheck")).size(), 1);
}

// The result draws its symbols at their point sizes on the screen, as its texts are: the
// verdict's at 44 points, each disk's at 20, the steps' chevron at 14 and the state pill's at
// its text's 14.
TEST_F(IngestSheetWidget, TheResultsSymbolsAreSizedInPoints)
{
    m_sheet->importButton()->click();
    waitForPhase(IngestPhase::finished);
    expectSizedInPoints(
        *m_sheet, { { "resultSymbol", 44 }, { "diskSymbol", 20 }, { "stepsChevron", 14 } });
    const auto *pill = m_sheet->findChild<IngestChip *>(QStringLiteral("statePill"));
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->badgeRect().size().toSize(), sideOf(14));
}

// After a clean run from a card the result's "Tarjeta expulsada" carries its symbol at 16
// points.
TEST_F(IngestSheetTwoCards, TheEjectSymbolIsSizedInPoints)
{
    m_preferences.setValue(QStringLiteral("ingest.eject"), true);
    m_sheet->importButton()->click();
    waitForPhase(IngestPhase::finished);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return m_sheet->findChild<QLabel *>(QStringLiteral("ejectSymbol")); }, 10000));
    expectSizedInPoints(*m_sheet, { { "ejectSymbol", 16 } });
}

// The source pane's refresh button draws its symbol at 16 points.
TEST_F(IngestSheetWidget, TheRefreshSymbolIsSizedInPoints)
{
    const auto *refresh = m_sheet->findChild<QPushButton *>(QStringLiteral("refreshCards"));
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->iconSize(), sideOf(16));
}

// The set-up area draws its symbols at their point sizes on the screen, as its texts are: the
// header's card at 22 points, each disk box's folder at 18, a preview row's arrow at 10 and the
// bottom bar's warning at its text's 13.5.
TEST_F(IngestSheetWidget, TheSetupSymbolsAreSizedInPoints)
{
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return m_sheet->findChildren<QLabel *>(QStringLiteral("previewArrow")).size() == 3;
        },
        10000));
    expectSizedInPoints(*m_sheet,
        { { "headerSymbol", 22 }, { "diskFolderSymbol", 18 }, { "previewArrow", 10 },
            { "barSymbol", 13.5 } });
    // The work disk's box and the backup's, shown or not.
    EXPECT_EQ(m_sheet->findChildren<QLabel *>(QStringLiteral("diskFolderSymbol")).size(), 2);
}

namespace {

// The desktop's UI font draws its digits in widths of their own.
class IngestSheetProportionalDigits : public IngestSheetWidget
{
protected:
    QFont m_desktopFont = QApplication::font();

    void SetUp() override
    {
        for (const QString &family : QFontDatabase::families()) {
            const QFont candidate(family);
            if (!QFontInfo(candidate).fixedPitch() && !EqualDigits::holds(candidate)) {
                QApplication::setFont(candidate);
                break;
            }
        }
        if (EqualDigits::holds(QApplication::font()))
            GTEST_SKIP() << "no font with digits of several widths";
        IngestSheetWidget::SetUp();
    }

    void TearDown() override { QApplication::setFont(m_desktopFont); }
};

} // namespace

// The card's figures keep their width as they change: the values are set in digits of one width.
TEST_F(IngestSheetProportionalDigits, TheSummaryValuesHaveDigitsOfOneWidth)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return showsText(QStringLiteral("Archivos")); }, 10000));
    const QList<QLabel *> values = m_sheet->findChildren<QLabel *>(QStringLiteral("summaryValue"));
    QStringList texts;
    for (const QLabel *value : values) {
        if (!value->isVisibleTo(m_sheet))
            continue;
        texts.append(value->text());
        EXPECT_TRUE(EqualDigits::holds(value->font())) << value->text().toStdString();
        EXPECT_DOUBLE_EQ(value->font().pointSizeF(), 13);
    }
    // Imágenes, Archivos, Tamaño and Fechas of the three photos on the card.
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts.at(0), QStringLiteral("3"));
    EXPECT_EQ(texts.at(1), QStringLiteral("3"));
}

// Each disk's card shows that disk's session folder in the file manager: the work disk's copies
// and, on the backup disk, the folder of the same name. With no file manager on the bus, the
// folder that holds the one shown is opened.
TEST_F(IngestSheetBySession, EachCardShowsItsDisksSessionFolder)
{
    const QString backupRoot = m_dir.mkdir(QStringLiteral("backup"));
    m_preferences.setValue(QStringLiteral("ingest.backupOn"), true);
    m_preferences.setValue(QStringLiteral("ingest.backup"), backupRoot);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_sheet->importButton()->isEnabled(); }, 10000));
    m_sheet->importButton()->click();
    waitForPhase(IngestPhase::finished);
    const std::optional<QString> result = m_sheet->model().runner().resultFolder();
    ASSERT_TRUE(result);
    const QString session = QFileInfo(*result).fileName();
    ASSERT_EQ(QFileInfo(*result).absolutePath(), m_dest);
    ASSERT_TRUE(QFileInfo(backupRoot + QLatin1Char('/') + session).isDir());

    QStringList opened;
    Workspace::shared().setBusConnectionForTesting(QStringLiteral("kavlo-no-bus"));
    Workspace::shared().setFolderOpenerForTesting([&opened](const QString &folder) {
        opened.append(folder);
        return true;
    });
    QList<DestCard *> cards = m_sheet->findChildren<DestCard *>();
    ASSERT_EQ(cards.size(), 2);
    std::sort(cards.begin(), cards.end(),
        [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
    // The work disk's session folder lies in the work disk's folder, the backup's in the backup's.
    const QStringList expected { m_dest, backupRoot };
    for (int i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        QPushButton *reveal = nullptr;
        for (QPushButton *button : cards.at(i)->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Mostrar en el gestor de archivos"))
                reveal = button;
        }
        ASSERT_TRUE(reveal);
        opened.clear();
        reveal->click();
        EXPECT_TRUE(QTest::qWaitFor([&opened] { return !opened.isEmpty(); }, 10000));
        EXPECT_EQ(opened, QStringList { expected.at(i) });
    }
    Workspace::shared().setFolderOpenerForTesting({});
    Workspace::shared().setBusConnectionForTesting({});
}

// The structure menu and the session field take the folder card's room up to their widths of
// 340 and 420 points, from the left edge of their column, at the sheet's least width (where the
// field has less than its width) and at its widest.
TEST_F(IngestSheetWidget, TheFolderControlsTakeTheRoomUpToTheirWidths)
{
    QComboBox *structure = nullptr;
    for (QComboBox *box : m_sheet->findChildren<QComboBox *>()) {
        if (box->itemText(0) == QStringLiteral("Directamente en el destino"))
            structure = box;
    }
    ASSERT_TRUE(structure);
    auto *session = m_sheet->findChild<QLineEdit *>(QStringLiteral("sessionField"));
    ASSERT_TRUE(session);
    const QWidget *card = session->parentWidget();
    ASSERT_EQ(card->objectName(), QStringLiteral("ingestSection"));
    // From the control's left edge to the right edge of the card's content.
    const auto room = [card](const QWidget *control) {
        return card->layout()->contentsRect().right() + 1 - control->mapTo(card, QPoint()).x();
    };
    for (const int width : { 980, 1340 }) {
        SCOPED_TRACE(width);
        m_sheet->setFixedWidth(width);
        m_dialog.resize(width, m_dialog.height());
        QCoreApplication::processEvents();
        ASSERT_EQ(m_sheet->width(), width);
        for (const auto &[control, widest] :
            { std::pair<const QWidget *, int> { structure, 340 }, { session, 420 } }) {
            SCOPED_TRACE(widest);
            ASSERT_GT(room(control), 0);
            EXPECT_EQ(control->width(), std::min(widest, room(control)));
        }
    }
}
