// The upload window offscreen: the server list (adding, duplicating with the password, deleting,
// restoring the selection), the field bindings out of range, the port rule and the warnings and
// toggles of each protocol, the connection test through a stand-in test function, the two lower
// sections, the footer and the send button, and the form the settings window hosts.

#include "UploadTestSupport.h"

#include "support/DesktopFont.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/TextFit.h"

#include "export/ExportPreset.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "model/Toast.h"
#include "platform/keychain/Keychain.h"
#include "platform/prefs/Preferences.h"
#include "upload/ui/UploadSheet.h"
#include "upload/ui/UploadSheetForm.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadQueue.h"
#include "upload/UploadSheetModel.h"
#include "upload/UploadState.h"
#include "upload/UploadStore.h"
#include "views/common/Accent.h"
#include "views/common/FocusScreen.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/PortField.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/SmallControl.h"
#include "views/common/SymbolDrawing.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using UploadTest::fileBytes;
using UploadTest::photoFor;
using UploadTest::settle;

namespace {

using PhotoList = QList<std::shared_ptr<Photo>>;

class UploadSheetTest : public ::testing::Test
{
protected:
    void SetUp() override { Keychain::setStore(std::make_shared<MemoryKeychainStore>()); }

    QString storePath() const { return m_dir.filePath(QStringLiteral("envios.json")); }

    // The servers as a fresh store reads them from the file.
    QList<UploadServer> savedServers() const { return UploadStore(storePath()).servers(); }

    UploadServer server(const QString &name, const QString &host = QString())
    {
        UploadServer made;
        made.name = name;
        made.host = host;
        return made;
    }

    // Photos in the main window: `count` visible ones, the first current, `selected` of them
    // selected.
    PhotoList showPhotos(int count, int selected)
    {
        PhotoList photos;
        for (int i = 0; i < count; ++i)
            photos.append(photoFor(m_dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i))));
        m_state.setPhotos(photos);
        m_state.setVisible(photos);
        m_state.setCurrentIndex(count > 0 ? 0 : -1);
        QSet<QUuid> ids;
        for (int i = 0; i < selected; ++i)
            ids.insert(photos.at(i)->id());
        m_state.setSelection(ids);
        return photos;
    }

    std::unique_ptr<UploadSheet> makeSheet()
    {
        return std::make_unique<UploadSheet>(m_state, &m_dialog, m_store, m_queue);
    }

    TempDir m_dir;
    Preferences m_preferences { m_dir.filePath(QStringLiteral("prefs.json")) };
    AppState m_state { m_preferences };
    UploadStore m_store { storePath() };
    UploadQueue m_queue { &m_store };
    QDialog m_dialog;
};

TEST_F(UploadSheetTest, AddsDuplicatesAndDeletesServers)
{
    auto sheet = makeSheet();
    UploadSheetModel &model = sheet->model();
    EXPECT_TRUE(sheet->showsEmptyState());
    EXPECT_FALSE(sheet->duplicateButton()->isEnabled());
    EXPECT_FALSE(sheet->deleteButton()->isEnabled());

    // Both add buttons make "Servidor N" from the count and select it.
    sheet->emptyAddButton()->click();
    ASSERT_FALSE(sheet->showsEmptyState());
    EXPECT_EQ(sheet->rowNames(), QStringList { QStringLiteral("Servidor 1") });
    EXPECT_EQ(model.selected(), m_store.servers().at(0).id);
    EXPECT_EQ(sheet->serverList()->currentRow(), 0);
    EXPECT_TRUE(sheet->duplicateButton()->isEnabled());
    const UploadServer first = savedServers().value(0);
    EXPECT_EQ(first.name, QStringLiteral("Servidor 1"));
    EXPECT_EQ(first.proto, UploadProto::ftpsExplicit);
    EXPECT_EQ(first.port, 21);
    EXPECT_EQ(first.folder, QStringLiteral("/"));

    // A password typed into the form goes to the keychain under the server's id.
    QTest::keyClicks(sheet->form()->passwordField(), QStringLiteral("clave"));
    settle();
    EXPECT_EQ(Keychain::password(first.idText()), QStringLiteral("clave"));

    sheet->duplicateButton()->click();
    sheet->duplicateButton()->click();
    settle();
    EXPECT_EQ(sheet->rowNames(),
        (QStringList { QStringLiteral("Servidor 1"), QStringLiteral("Servidor 1 (copia)"),
            QStringLiteral("Servidor 1 (copia) (copia)") }));
    const QList<UploadServer> saved = savedServers();
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(model.selected(), saved.at(2).id);
    EXPECT_EQ(sheet->serverList()->currentRow(), 2);
    EXPECT_NE(saved.at(1).id, first.id);
    EXPECT_EQ(Keychain::password(saved.at(2).idText()), QStringLiteral("clave"));
    EXPECT_EQ(model.password(), QStringLiteral("clave"));
    EXPECT_EQ(sheet->form()->passwordField()->text(), QStringLiteral("clave"));
    // Apart from id and name, the copy is the record.
    UploadServer copy = saved.at(1);
    copy.id = first.id;
    copy.name = first.name;
    EXPECT_EQ(copy, first);

    // Names are not made unique: with "Servidor 1" and "Servidor 3" the next is "Servidor 3".
    QList<UploadServer> two
        = { server(QStringLiteral("Servidor 1")), server(QStringLiteral("Servidor 3")) };
    m_store.setServers(two);
    sheet->addButton()->click();
    EXPECT_EQ(sheet->rowNames().last(), QStringLiteral("Servidor 3"));
    EXPECT_EQ(model.password(), QString());

    // Deleting selects the first remaining server; the last one leaves the empty state.
    sheet->deleteButton()->click();
    EXPECT_EQ(model.selected(), two.at(0).id);
    EXPECT_EQ(sheet->serverList()->currentRow(), 0);
    sheet->deleteButton()->click();
    sheet->deleteButton()->click();
    EXPECT_TRUE(m_store.servers().isEmpty());
    EXPECT_TRUE(savedServers().isEmpty());
    EXPECT_EQ(model.selected(), std::nullopt);
    EXPECT_TRUE(sheet->showsEmptyState());
    EXPECT_EQ(model.password(), QString());
    EXPECT_FALSE(sheet->deleteButton()->isEnabled());

    // A server without a password gives a copy without one.
    sheet->addButton()->click();
    sheet->duplicateButton()->click();
    settle();
    EXPECT_EQ(Keychain::password(m_store.servers().at(1).idText()), std::nullopt);
}

TEST_F(UploadSheetTest, RestoresTheLastServerOrTheFirst)
{
    const UploadServer a = server(QStringLiteral("A"), QStringLiteral("a.example"));
    const UploadServer b = server(QStringLiteral("B"), QStringLiteral("b.example"));
    m_store.setServers({ a, b });
    Keychain::setPassword(QStringLiteral("pb"), b.idText());
    m_store.setLastServer(b.id);
    {
        auto sheet = makeSheet();
        settle();
        EXPECT_EQ(sheet->model().selected(), b.id);
        EXPECT_EQ(sheet->serverList()->currentRow(), 1);
        EXPECT_EQ(sheet->form()->passwordField()->text(), QStringLiteral("pb"));
        EXPECT_EQ(sheet->form()->nameField()->text(), QStringLiteral("B"));
    }
    m_store.removeServer(b.id);
    auto sheet = makeSheet();
    EXPECT_EQ(sheet->model().selected(), a.id);
    EXPECT_EQ(sheet->model().password(), QString());

    // Choosing a row selects its server, shows its password and clears a test result.
    m_store.setServers({ a, b });
    Keychain::setPassword(QStringLiteral("pb"), b.idText());
    sheet->model().setTester([](const UploadWork &) { return std::optional<QString>(); });
    sheet->form()->testButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&sheet] { return sheet->model().testResult().has_value(); }));
    sheet->serverList()->setCurrentRow(1);
    settle();
    EXPECT_EQ(sheet->model().selected(), b.id);
    EXPECT_EQ(sheet->model().password(), QStringLiteral("pb"));
    EXPECT_EQ(sheet->model().testResult(), std::nullopt);
    EXPECT_EQ(sheet->form()->index(), 1);
}

TEST_F(UploadSheetTest, BindingsOutOfRangeReadTheNewRecordAndWriteNothing)
{
    UploadSheetModel model(m_store);
    UploadServer changed = server(QStringLiteral("Uno"), QStringLiteral("h"));
    changed.port = 2121;
    m_store.setServers({ changed, server(QStringLiteral("Dos")) });
    EXPECT_EQ(model.fieldValue(0, &UploadServer::port), 2121);
    EXPECT_EQ(model.fieldValue(1, &UploadServer::name), QStringLiteral("Dos"));
    QFile::remove(storePath());
    for (const int index : { 2, -1 }) {
        SCOPED_TRACE(index);
        EXPECT_EQ(model.fieldValue(index, &UploadServer::name), QStringLiteral("Servidor nuevo"));
        EXPECT_EQ(model.fieldValue(index, &UploadServer::port), 21);
        EXPECT_TRUE(model.fieldValue(index, &UploadServer::skipSent));
        model.setFieldValue(index, &UploadServer::name, QStringLiteral("Otro"));
        model.setFieldValue(index, &UploadServer::port, qint64(1));
        model.setProtocol(UploadProto::sftp, index);
        model.storePassword(QStringLiteral("x"), index);
    }
    EXPECT_FALSE(QFile::exists(storePath()));
    EXPECT_EQ(m_store.servers().size(), 2);
    EXPECT_EQ(m_store.servers().at(1).name, QStringLiteral("Dos"));

    // Writes in range are saved at once.
    model.setFieldValue(1, &UploadServer::colorAfter, qint64(4));
    model.setFieldValue(1, &UploadServer::presetID, std::optional<QUuid>(changed.id));
    EXPECT_EQ(savedServers().at(1).colorAfter, 4);
    EXPECT_EQ(savedServers().at(1).presetID, changed.id);
}

TEST_F(UploadSheetTest, ProtocolMovesOnlyADefaultPort)
{
    struct Step
    {
        int segment;
        qint64 port;
    };
    // From "FTPS (TLS explícito)" at 21; a port that is no default survives every change.
    const QList<std::pair<qint64, QList<Step>>> cases {
        { 21, { { 2, 990 }, { 3, 22 }, { 0, 21 }, { 1, 21 } } },
        { 2121, { { 2, 2121 }, { 3, 2121 }, { 0, 2121 }, { 1, 2121 } } },
        // 990 on FTP is kept going to implicit FTPS, and then moved back to 21.
        { 990, { { 0, 990 }, { 2, 990 }, { 0, 21 } } },
    };
    for (const auto &[start, steps] : cases) {
        SCOPED_TRACE(start);
        UploadServer made = server(QStringLiteral("S"));
        made.port = start;
        m_store.setServers({ made });
        auto sheet = makeSheet();
        for (const Step &step : steps) {
            sheet->form()->protocolPicker()->segment(step.segment)->click();
            EXPECT_EQ(m_store.servers().at(0).proto, UploadProtos::allCases().at(step.segment));
            EXPECT_EQ(savedServers().at(0).port, step.port);
            EXPECT_EQ(sheet->form()->portField()->text(), QString::number(step.port));
        }
    }
}

TEST_F(UploadSheetTest, WarningsTogglesAndCaptionFollowTheProtocol)
{
    const QString ftpWarning = QStringLiteral(
        "FTP sin cifrar: la contraseña y las imágenes viajan a la vista de cualquiera en la misma "
        "red (wifi de un hotel, de un estadio…). Usa FTPS o SFTP si el servidor lo admite.");
    const QString certWarning = QStringLiteral(
        "Sin comprobar el certificado, otro equipo podría hacerse pasar por el servidor. Úsalo "
        "solo con un servidor propio de confianza.");
    const QString caption = QStringLiteral(
        "Se crea si no existe. Admite variables: {fecha}, {año}, {mes}, {dia}, {evento}…");
    struct Case
    {
        UploadProto proto;
        bool verify;
        QString warning;
        bool passive;
        bool verifyShown;
        bool sftpNote;
    };
    const QList<Case> cases {
        { UploadProto::ftpsExplicit, true, {}, true, true, false },
        { UploadProto::ftpsExplicit, false, certWarning, true, true, false },
        { UploadProto::ftpsImplicit, false, certWarning, true, true, false },
        { UploadProto::ftp, true, ftpWarning, true, false, false },
        { UploadProto::ftp, false, ftpWarning, true, false, false },
        { UploadProto::sftp, false, {}, false, false, true },
    };
    UploadServer made = server(QStringLiteral("S"));
    m_store.setServers({ made });
    auto sheet = makeSheet();
    UploadSheetForm *form = sheet->form();
    for (const Case &c : cases) {
        SCOPED_TRACE(UploadProtos::label(c.proto).toStdString() + (c.verify ? " on" : " off"));
        sheet->model().setFieldValue(0, &UploadServer::proto, c.proto);
        sheet->model().setFieldValue(0, &UploadServer::verifyCert, c.verify);
        EXPECT_EQ(!form->warningRow()->isHidden(), !c.warning.isEmpty());
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(form->warningLabel()->text(), c.warning);
        }
        EXPECT_EQ(!form->passiveToggle()->isHidden(), c.passive);
        EXPECT_EQ(!form->verifyToggle()->isHidden(), c.verifyShown);
        EXPECT_FALSE(form->tempRenameToggle()->isHidden());
        EXPECT_EQ(form->folderCaption()->text(),
            c.sftpNote ? caption
                    + QStringLiteral(" En SFTP, «~/imágenes» es dentro de tu carpeta personal.")
                       : caption);
    }
    // A hidden toggle keeps its value: back on FTPS the check is as it was.
    sheet->model().setProtocol(UploadProto::ftpsExplicit, 0);
    EXPECT_FALSE(form->verifyToggle()->isChecked());
    // Turning the check on through its toggle removes the warning at once and saves.
    form->verifyToggle()->click();
    EXPECT_TRUE(form->warningRow()->isHidden());
    EXPECT_TRUE(savedServers().at(0).verifyCert);
    form->passiveToggle()->click();
    EXPECT_FALSE(savedServers().at(0).passive);

    // The text fields write through their bindings; a port that is no number is not stored.
    QTest::keyClicks(form->hostField(), QStringLiteral("ftp.prensa.example "));
    EXPECT_EQ(savedServers().at(0).host, QStringLiteral("ftp.prensa.example "));
    EXPECT_EQ(
        sheet->rowSummaries().at(0), QStringLiteral("FTPS (TLS explícito) · ftp.prensa.example "));
    form->portField()->selectAll();
    QTest::keyClicks(form->portField(), QStringLiteral("10021"));
    EXPECT_EQ(savedServers().at(0).port, 10021);
    form->portField()->selectAll();
    QTest::keyClicks(form->portField(), QStringLiteral("abc"));
    EXPECT_EQ(savedServers().at(0).port, 10021);
    Q_EMIT form->portField()->editingFinished();
    EXPECT_EQ(form->portField()->text(), QStringLiteral("10021"));
}

TEST_F(UploadSheetTest, RowsShowSymbolSummaryAndDot)
{
    Appearance::shared().setName(3, QStringLiteral("Portada"));
    UploadServer empty = server(QStringLiteral("Vacío"));
    UploadServer secure = server(QStringLiteral("Seguro"), QStringLiteral("sftp.example"));
    secure.proto = UploadProto::sftp;
    secure.user = QStringLiteral("ana");
    secure.autoColor = 3;
    UploadServer outside = server(QStringLiteral("Fuera"), QStringLiteral("h.example"));
    outside.autoColor = 9;
    m_store.setServers({ empty, secure, outside });
    auto sheet = makeSheet();
    EXPECT_EQ(sheet->rowSymbols(),
        (QStringList { QStringLiteral("server.rack"), QStringLiteral("lock.shield"),
            QStringLiteral("server.rack") }));
    EXPECT_EQ(sheet->rowSummaries(),
        (QStringList { QStringLiteral("Sin configurar"),
            QStringLiteral("SFTP (SSH) · ana@sftp.example"),
            QStringLiteral("FTPS (TLS explícito) · h.example") }));
    EXPECT_EQ(sheet->rowDotTips(),
        (QStringList { QString(),
            PlainText::toolTip(QStringLiteral("Envío automático al marcar en Portada")),
            QString() }));
}

// Rows of the 250-wide list read whole: a long name goes on over a second line, its colour dot
// beside it, and the row is as high as its lines.
TEST_F(UploadSheetTest, RowsShowLongNamesWhole)
{
    UploadServer agency = server(
        QStringLiteral("Agencia Gráfica del Norte de la Península"), QStringLiteral("h.example"));
    agency.autoColor = 3;
    m_store.setServers({ agency, server(QStringLiteral("Club")) });
    auto sheet = makeSheet();
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    EXPECT_EQ(textFitProblems(*sheet->serverList()), QStringList());
    EXPECT_EQ(sheet->rowNames().first(), agency.name);
    QListWidget *list = sheet->serverList();
    QWidget *row = list->itemWidget(list->item(0));
    auto *name = row->findChild<QLabel *>(QStringLiteral("rowName"));
    auto *dot = row->findChild<QLabel *>(QStringLiteral("rowDot"));
    ASSERT_NE(dot, nullptr);
    EXPECT_GT(name->height(), QFontMetrics(name->font()).height() * 3 / 2);
    EXPECT_LE(dot->geometry().right(), row->width());
    EXPECT_FALSE(dot->geometry().intersects(name->geometry()));
}

// The colour of the most opaque pixel of a row's symbol.
QColor symbolColor(QListWidget *list, int row)
{
    auto *icon
        = list->itemWidget(list->item(row))->findChild<QLabel *>(QStringLiteral("rowSymbol"));
    const QImage image = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QColor strongest(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > strongest.alpha())
                strongest = pixel;
        }
    }
    return strongest;
}

// The selected row is filled with the accent colour, so its symbol is drawn white; the other
// rows' symbols keep the accent colour.
TEST_F(UploadSheetTest, TheSelectedRowsSymbolStaysSeen)
{
    m_store.setServers({ server(QStringLiteral("A"), QStringLiteral("a.example")),
        server(QStringLiteral("B"), QStringLiteral("b.example")) });
    auto sheet = makeSheet();
    QListWidget *list = sheet->serverList();
    const QColor accent = accentColor();
    for (const int selected : { 0, 1 }) {
        SCOPED_TRACE(selected);
        list->setCurrentRow(selected);
        ASSERT_EQ(sheet->model().selected(), m_store.servers().at(selected).id);
        const QColor chosen = symbolColor(list, selected);
        const QColor other = symbolColor(list, 1 - selected);
        EXPECT_EQ(chosen.rgb(), QColor(Qt::white).rgb()) << chosen.name().toStdString();
        EXPECT_EQ(other.rgb(), accent.rgb()) << other.name().toStdString();
    }
}

// The list's highlight and the server shown are one: a click that leaves no row highlighted
// shows the empty state, and a click on a row shows that row's server again.
TEST_F(UploadSheetTest, ClearingTheListsSelectionShowsTheEmptyState)
{
    struct Case
    {
        const char *name;
        bool onSelectedRow;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        { "click below the rows", false, Qt::NoModifier },
        { "Ctrl-click on the highlighted row", true, Qt::ControlModifier },
    };
    m_store.setServers({ server(QStringLiteral("A"), QStringLiteral("a.example")),
        server(QStringLiteral("B"), QStringLiteral("b.example")) });
    auto sheet = makeSheet();
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    QListWidget *list = sheet->serverList();
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        ASSERT_EQ(sheet->model().selected(), m_store.servers().at(1).id);
        ASSERT_FALSE(sheet->showsEmptyState());

        const QPoint below(list->viewport()->width() / 2, list->viewport()->height() - 4);
        ASSERT_FALSE(list->itemAt(below));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, item.modifiers,
            item.onSelectedRow ? list->visualItemRect(list->item(1)).center() : below);
        EXPECT_TRUE(list->selectedItems().isEmpty());
        EXPECT_EQ(sheet->model().selected(), std::nullopt);
        EXPECT_TRUE(sheet->showsEmptyState());
        EXPECT_FALSE(sheet->duplicateButton()->isEnabled());
        EXPECT_FALSE(sheet->deleteButton()->isEnabled());
        EXPECT_EQ(sheet->model().password(), QString());
    }
}

TEST_F(UploadSheetTest, ConnectionTestRunsOnACopyAndReportsItsVerdict)
{
    UploadServer made = server(QStringLiteral("S"));
    made.folder = QStringLiteral("/imágenes/{evento}{archivo}");
    m_store.setServers({ made });
    auto sheet = makeSheet();
    UploadSheetForm *form = sheet->form();
    QPushButton *test = form->testButton();
    EXPECT_FALSE(test->isEnabled()); // empty host
    EXPECT_EQ(test->text(), QStringLiteral("Probar la conexión"));
    QTest::keyClicks(form->hostField(), QStringLiteral(" 127.0.0.1 "));
    QTest::keyClicks(form->passwordField(), QStringLiteral("tecleada"));
    ASSERT_TRUE(test->isEnabled());

    // The stand-in holds the test until released, so the running state can be seen.
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    UploadWork seen;
    std::optional<QString> answer;
    sheet->model().setTester([&](const UploadWork &work) {
        std::unique_lock lock(mutex);
        seen = work;
        wake.wait(lock, [&release] { return release; });
        return answer;
    });
    const struct
    {
        std::optional<QString> message;
        bool ok;
        QString text;
    } cases[] = {
        { std::nullopt, true, QStringLiteral("Conexión correcta") },
        { QStringLiteral("usuario o contraseña incorrectos"), false,
            QStringLiteral("Usuario o contraseña incorrectos") },
        { QStringLiteral("conecta bien, pero la carpeta no existe (se creará al enviar)"), true,
            QStringLiteral("Conecta bien, pero la carpeta no existe (se creará al enviar)") },
        { QStringLiteral("la dirección del servidor no es válida"), false,
            QStringLiteral("La dirección del servidor no es válida") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        {
            std::lock_guard lock(mutex);
            release = false;
            answer = c.message;
        }
        test->click();
        EXPECT_EQ(test->text(), QStringLiteral("Probando…"));
        EXPECT_FALSE(test->isEnabled());
        EXPECT_TRUE(form->testResultRow()->isHidden());
        // Edits made while it runs do not reach it.
        sheet->model().setFieldValue(0, &UploadServer::user, QStringLiteral("luego"));
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        wake.notify_all();
        ASSERT_TRUE(QTest::qWaitFor([&sheet] { return !sheet->model().isTesting(); }));
        EXPECT_EQ(sheet->model().testResult(), (UploadTestResult { c.ok, c.text }));
        EXPECT_FALSE(form->testResultRow()->isHidden());
        EXPECT_EQ(form->testResultLabel()->text(), c.text);
        EXPECT_EQ(test->text(), QStringLiteral("Probar la conexión"));
        EXPECT_TRUE(test->isEnabled());
        sheet->model().setFieldValue(0, &UploadServer::user, QString());
    }
    // The work: host trimmed, password as typed, {evento} empty, the file "/x" without a photo.
    EXPECT_EQ(seen.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(seen.password, QStringLiteral("tecleada"));
    EXPECT_EQ(seen.user, QString());
    EXPECT_EQ(seen.remoteDir, QStringLiteral("/imágenes/x"));
    EXPECT_EQ(seen.proto, UploadProto::ftpsExplicit);
    // Editing a field leaves the verdict; the stored host keeps its spaces.
    QTest::keyClick(form->hostField(), Qt::Key_A);
    EXPECT_FALSE(form->testResultRow()->isHidden());
    EXPECT_EQ(savedServers().at(0).host, QStringLiteral(" 127.0.0.1 a"));
}

TEST_F(UploadSheetTest, SendSectionAndRules)
{
    Appearance::shared().setName(1, QStringLiteral("Elegidas"));
    UploadServer a = server(QStringLiteral("A"), QStringLiteral("a.example"));
    UploadServer b = server(QStringLiteral("B"), QStringLiteral("b.example"));
    m_store.setServers({ a, b });
    const PhotoList photos = showPhotos(2, 0);
    m_store.markSent(*photos.at(0), a.id);
    m_store.markSent(*photos.at(1), b.id);
    auto sheet = makeSheet();
    UploadSheetForm *form = sheet->form();
    ASSERT_EQ(form->index(), 0);
    EXPECT_EQ(form->cardTitles(),
        (QStringList { QStringLiteral("Servidor"), QStringLiteral("Qué se envía"),
            QStringLiteral("Reglas") }));

    // A new server: the camera's JPEG, no colours, the toggle on.
    QComboBox *preset = form->presetPicker();
    EXPECT_EQ(preset->currentText(), QStringLiteral("El JPG tal cual (lo más rápido)"));
    EXPECT_EQ(form->presetCaption()->text(), UploadSheetForm::presetCaptionText(false));
    EXPECT_EQ(form->colorAfterPicker()->currentText(), QStringLiteral("No marcar"));
    EXPECT_EQ(form->autoColorPicker()->currentText(), QStringLiteral("Desactivado"));
    EXPECT_TRUE(form->skipSentToggle()->isChecked());

    // The built-in presets follow the separator, each "Preparado: " and its name.
    const QList<ExportPreset> &builtIns = ExportPreset::builtIns();
    ASSERT_EQ(preset->count(), 2 + builtIns.size());
    EXPECT_EQ(preset->itemText(2), QStringLiteral("Preparado: ") + builtIns.at(0).name);
    preset->activated(3);
    EXPECT_EQ(savedServers().at(0).presetID, builtIns.at(1).id);
    EXPECT_EQ(form->presetCaption()->text(),
        QStringLiteral("Se prepara con ese ajuste de exportación (tamaño, calidad, marca de agua, "
                       "nombre) e incluye los datos IPTC. Los ajustes se crean en Exportar "
                       "(Ctrl+Mayús+E)."));
    preset->activated(0);
    EXPECT_EQ(savedServers().at(0).presetID, std::nullopt);

    // Both colour pickers: the title, then "N · name" for the eight labels.
    for (QComboBox *picker : { form->colorAfterPicker(), form->autoColorPicker() }) {
        ASSERT_EQ(picker->count(), 9);
        EXPECT_EQ(picker->itemText(1), QStringLiteral("1 · Elegidas"));
        EXPECT_EQ(picker->itemText(8), QStringLiteral("8 · ") + Appearance::shared().labelName(8));
    }
    form->colorAfterPicker()->activated(2);
    form->autoColorPicker()->activated(3);
    form->skipSentToggle()->click();
    const UploadServer saved = savedServers().at(0);
    EXPECT_EQ(saved.colorAfter, 2);
    EXPECT_EQ(saved.autoColor, 3);
    EXPECT_FALSE(saved.skipSent);

    // "Olvidar las enviadas" drops this server's ledger only.
    form->forgetSentButton()->click();
    EXPECT_FALSE(m_store.isSent(*photos.at(0), a.id));
    EXPECT_TRUE(m_store.isSent(*photos.at(1), b.id));
    EXPECT_FALSE(UploadStore(storePath()).sent().contains(a.idText()));
}

TEST_F(UploadSheetTest, PresetChoicesFollowTheSavedPresets)
{
    m_store.setServers({ server(QStringLiteral("A"), QStringLiteral("a.example")) });
    auto sheet = makeSheet();
    UploadSheetForm *form = sheet->form();
    ASSERT_NE(form, nullptr);
    QComboBox *preset = form->presetPicker();
    const int first = 2 + int(ExportPreset::builtIns().size());
    ASSERT_EQ(preset->count(), first);

    // A preset saved by the export sheet while the form is shown joins the choices at once.
    ExportPreset saved;
    saved.name = QStringLiteral("Prensa web");
    ExportPreset::saveAll({ saved }, m_preferences);
    ASSERT_EQ(preset->count(), first + 1);
    EXPECT_EQ(preset->itemText(first), QStringLiteral("Preparado: Prensa web"));
    preset->activated(first);
    EXPECT_EQ(savedServers().at(0).presetID, saved.id);

    // Renamed there, the chosen preset stays chosen under its new name.
    saved.name = QStringLiteral("Prensa");
    ExportPreset::saveAll({ saved }, m_preferences);
    EXPECT_EQ(preset->currentText(), QStringLiteral("Preparado: Prensa"));
    EXPECT_EQ(form->presetCaption()->text(), UploadSheetForm::presetCaptionText(true));
}

TEST_F(UploadSheetTest, ForgetSentIsASmallButtonWithItsTip)
{
    m_store.setServers({ server(QStringLiteral("A"), QStringLiteral("a.example")) });
    auto sheet = makeSheet();
    UploadSheetForm *form = sheet->form();
    ASSERT_NE(form, nullptr);
    QPushButton *forget = form->forgetSentButton();
    EXPECT_EQ(forget->text(), QStringLiteral("Olvidar las enviadas"));
    EXPECT_EQ(forget->toolTip(), QStringLiteral("Para volver a mandarlas todas a este servidor"));
    // A small control: its text in the small size, in points, never larger than that of the
    // form's other buttons, and the small control's height.
    EXPECT_EQ(forget->font().pixelSize(), -1);
    EXPECT_DOUBLE_EQ(forget->font().pointSizeF(), SmallControl::fontPoints());
    EXPECT_EQ(forget->height(), SmallControl::height);
    EXPECT_LE(
        QFontInfo(forget->font()).pointSizeF(), QFontInfo(form->testButton()->font()).pointSizeF());
    EXPECT_GE(
        forget->sizeHint().width(), QFontMetrics(forget->font()).horizontalAdvance(forget->text()));
}

// The secondary lines under the controls of the form are captions, in points like every other
// text of the form.
TEST_F(UploadSheetTest, TheFormsSecondaryLinesAreCaptions)
{
    m_store.setServers({ server(QStringLiteral("A"), QStringLiteral("a.example")) });
    auto sheet = makeSheet();
    UploadSheetForm *form = sheet->form();
    ASSERT_NE(form, nullptr);
    const QLabel *autoCaption = nullptr;
    for (const QLabel *label : form->findChildren<QLabel *>()) {
        if (label->text().startsWith(QStringLiteral("Cada imagen que marques con ese color")))
            autoCaption = label;
    }
    ASSERT_NE(autoCaption, nullptr);
    const struct
    {
        const char *what;
        const QLabel *label;
    } cases[] = {
        { "Qué se envía", form->presetCaption() },
        { "Envío automático", autoCaption },
        { "Carpeta", form->folderCaption() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.label, nullptr);
        EXPECT_FALSE(c.label->text().isEmpty());
        EXPECT_EQ(c.label->font().pixelSize(), -1);
        EXPECT_DOUBLE_EQ(c.label->font().pointSizeF(), captionFont(c.label->font()).pointSizeF());
        EXPECT_TRUE(c.label->wordWrap());
    }
}

TEST_F(UploadSheetTest, FooterCountsAndSendButton)
{
    UploadServer made = server(QStringLiteral("S"));
    m_store.setServers({ made });
    auto sheet = makeSheet();
    struct Case
    {
        int photos;
        int selected;
        QString host;
        QString header;
        QString button;
        bool enabled;
    };
    const QList<Case> cases {
        { 0, 0, QStringLiteral("h"), QStringLiteral("0 imágenes"),
            QStringLiteral("Enviar 0 imágenes"), false },
        { 3, 0, QStringLiteral("h"), QStringLiteral("1 imagen"), QStringLiteral("Enviar 1 imagen"),
            true },
        { 3, 3, QString(), QStringLiteral("3 imágenes"), QStringLiteral("Enviar 3 imágenes"),
            false },
        { 12, 12, QStringLiteral("h"), QStringLiteral("12 imágenes"),
            QStringLiteral("Enviar 12 imágenes"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        sheet->model().setFieldValue(0, &UploadServer::host, c.host);
        showPhotos(c.photos, c.selected);
        EXPECT_EQ(sheet->countLabel()->text(), c.header);
        EXPECT_EQ(sheet->sendButton()->text(), c.button);
        EXPECT_EQ(sheet->sendButton()->isEnabled(), c.enabled);
    }
    EXPECT_TRUE(sheet->queueRow()->isHidden());

    // Cancelar closes the window and changes nothing.
    const QByteArray before = fileBytes(storePath());
    sheet->cancelButton()->click();
    EXPECT_EQ(m_dialog.result(), QDialog::Rejected);
    EXPECT_EQ(fileBytes(storePath()), before);
}

TEST_F(UploadSheetTest, QueueCountShowsPendingJobsOfEveryServer)
{
    // A server that takes the connection and never answers keeps the first job sending.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    UploadServer target = server(QStringLiteral("Mudo"), QStringLiteral("127.0.0.1"));
    target.proto = UploadProto::ftp;
    target.port = silent.serverPort();
    m_store.setServers({ target, server(QStringLiteral("Otro")) });
    auto sheet = makeSheet();
    sheet->model().setSelected(m_store.servers().at(1).id);
    PhotoList photos;
    for (const QString &name : { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") }) {
        const QString path = m_dir.filePath(name);
        ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
        photos.append(photoFor(path));
    }
    EXPECT_TRUE(sheet->queueRow()->isHidden());
    ASSERT_EQ(m_queue.enqueue(photos, target), 2);
    EXPECT_FALSE(sheet->queueRow()->isHidden());
    EXPECT_EQ(sheet->queueLabel()->text(), QStringLiteral("En cola: 2"));
    m_queue.cancelAll();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_queue.pendingCount() == 0; }, 30000));
    EXPECT_TRUE(sheet->queueRow()->isHidden());
}

TEST_F(UploadSheetTest, CtrlReturnClosesThenQueues)
{
    // Over the shared store and queue, as the main window's sheet: the photo was sent already,
    // so nothing goes out and the toast says so.
    UploadStore &store = UploadStore::shared();
    UploadServer made = server(QStringLiteral("Agencia"), QStringLiteral("127.0.0.1"));
    made.port = 1;
    store.setServers({ made });
    const PhotoList photos = showPhotos(1, 0);
    store.markSent(*photos.at(0), made.id);
    UploadSheet sheet(m_state, m_dialog);
    ASSERT_TRUE(sheet.sendButton()->isEnabled());
    m_dialog.show();
    m_dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
    // Typing in a field: the button's shortcut clicks it a moment later.
    QTest::keyClick(sheet.form()->nameField(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_dialog.isVisible(); }));
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(m_state.toast().has_value());
    EXPECT_EQ(m_state.toast()->message, QStringLiteral("Ya estaban enviadas a «Agencia»"));
    EXPECT_EQ(UploadQueue::shared().pendingCount(), 0);
}

// The note under the empty window's prompt is a caption: 10 points.
TEST_F(UploadSheetTest, TheEmptyStateNoteIsACaption)
{
    auto sheet = makeSheet();
    ASSERT_TRUE(sheet->showsEmptyState());
    EXPECT_EQ(sheet->emptyNote()->font().pointSizeF(), 10.0);
}

// "Añadir servidor" and the send button are the window's prominent actions, drawn as every
// other window's: filled with the accent, grey like any button while disabled.
TEST_F(UploadSheetTest, TheProminentButtonsAreTheSharedOnes)
{
    auto sheet = makeSheet();
    ASSERT_TRUE(sheet->showsEmptyState());
    QPushButton plain(QStringLiteral("Enviar 0 imágenes"));
    for (QPushButton *button : { sheet->emptyAddButton(), sheet->sendButton() }) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_TRUE(button->styleSheet().isEmpty());
        EXPECT_EQ(button->palette().color(QPalette::Active, QPalette::Button), accentColor());
        EXPECT_EQ(button->palette().color(QPalette::Disabled, QPalette::Button),
            plain.palette().color(QPalette::Disabled, QPalette::Button));
    }
}

// The header's paper plane stands at 20 points and the empty state's server at 44; the warnings'
// triangles at their caption's 10 points and the test verdict's mark at its text's 12: on the
// screen that is more pixels than points, as the texts beside them get.
TEST_F(UploadSheetTest, TheSymbolsStandAtTheirPointSizes)
{
    auto sheet = makeSheet();
    ASSERT_TRUE(sheet->showsEmptyState());
    const struct
    {
        QString name;
        double points;
        bool onForm;
    } symbols[] = {
        { QStringLiteral("headerSymbol"), 20, false },
        { QStringLiteral("emptySymbol"), 44, false },
        { QStringLiteral("warningSymbol"), 10, true },
        { QStringLiteral("keychainNoteSymbol"), 10, true },
        { QStringLiteral("testResultSymbol"), 12, true },
    };
    const auto check = [&sheet, &symbols](bool onForm) {
        for (const auto &symbol : symbols) {
            if (symbol.onForm != onForm)
                continue;
            SCOPED_TRACE(symbol.name.toStdString());
            const auto *label = sheet->findChild<QLabel *>(symbol.name);
            ASSERT_NE(label, nullptr);
            const int side = SymbolDrawing::pixels(symbol.points);
            EXPECT_EQ(label->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
        }
    };
    check(false);

    // A server on FTP, its warning shown, with a verdict beside the test button.
    sheet->addButton()->click();
    UploadSheetForm *form = sheet->form();
    ASSERT_NE(form, nullptr);
    sheet->model().setProtocol(UploadProto::ftp, 0);
    ASSERT_FALSE(form->warningRow()->isHidden());
    QTest::keyClicks(form->hostField(), QStringLiteral("127.0.0.1"));
    sheet->model().setTester([](const UploadWork &) { return std::optional<QString>(); });
    form->testButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&sheet] { return sheet->model().testResult().has_value(); }));
    ASSERT_FALSE(form->testResultRow()->isHidden());
    check(true);
}

// Each labelled row's label stands on the baseline of the first line of text of its control, as
// drawn: the bottoms of their first letters, none of which reaches below the line, meet.
TEST_F(UploadSheetTest, RowLabelsStandOnTheirControlsTextBaseline)
{
    UploadServer made = server(QStringLiteral("ABC"), QStringLiteral("ABC"));
    made.user = QStringLiteral("ABC");
    made.folder = QStringLiteral("ABC");
    m_store.setServers({ made });
    // At the desktop's font and at one larger than the labels' 12 points, whose fields are
    // taller than the labels.
    for (const double desktopPoints : { 0.0, 16.0 }) {
        SCOPED_TRACE(desktopPoints);
        const ScopedDesktopFont desktop([desktopPoints](QFont &font) {
            if (desktopPoints > 0)
                font.setPointSizeF(desktopPoints);
        });
        auto sheet = makeSheet();
        UploadSheetForm *form = sheet->form();
        ASSERT_NE(form, nullptr);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        settle();
        const QImage image = form->grab().toImage();

        // The lowest row of the first letter, `width` wide, drawn in `area` (form coordinates):
        // text is where pixels are far from the lightness of the most common one, so that the
        // shading of a picker's face is no text; unless `acrossToo`, only in rows that do not run
        // across the area as the edges and shades of a control do.
        const auto firstLetterBottom = [&image](const QRect &area, int width, bool acrossToo) {
            QHash<int, int> counts;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    ++counts[qGray(image.pixel(x, y))];
            }
            int ground = 0;
            for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
                if (it.value() > counts.value(ground))
                    ground = it.key();
            }
            const auto inked
                = [&](int x, int y) { return std::abs(qGray(image.pixel(x, y)) - ground) > 60; };
            QList<int> rows;
            int left = area.right() + 1;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                int count = 0;
                int first = area.right() + 1;
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (inked(x, y)) {
                        ++count;
                        first = std::min(first, x);
                    }
                }
                if (count > 0 && (acrossToo || count < area.width() * 4 / 5)) {
                    rows.append(y);
                    left = std::min(left, first);
                }
            }
            int bottom = -1;
            for (const int y : std::as_const(rows)) {
                for (int x = left; x < left + width && x <= area.right(); ++x) {
                    if (inked(x, y))
                        bottom = y;
                }
            }
            return bottom;
        };
        const auto in = [form](const QWidget *widget) {
            return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size());
        };
        const struct
        {
            QString label;
            QWidget *control;
            QString text;
        } rows[] = {
            { QStringLiteral("Nombre"), form->nameField(), QStringLiteral("ABC") },
            { QStringLiteral("Tipo"), form->protocolPicker()->segment(0), QStringLiteral("FTP") },
            { QStringLiteral("Dirección"), form->hostField(), QStringLiteral("ABC") },
            { QStringLiteral("Usuario"), form->userField(), QStringLiteral("ABC") },
            // Empty, the field shows its placeholder where a password would be.
            { QStringLiteral("Contraseña"), form->passwordField(),
                form->passwordField()->placeholderText() },
            { QStringLiteral("Carpeta"), form->folderField(), QStringLiteral("ABC") },
            { QStringLiteral("Archivo"), form->presetPicker(),
                form->presetPicker()->currentText() },
            { QStringLiteral("Al enviarse"), form->colorAfterPicker(),
                form->colorAfterPicker()->currentText() },
            { QStringLiteral("Envío automático"), form->autoColorPicker(),
                form->autoColorPicker()->currentText() },
        };
        for (const auto &row : rows) {
            SCOPED_TRACE(row.label.toStdString());
            QLabel *label = nullptr;
            for (QLabel *candidate : form->findChildren<QLabel *>()) {
                if (candidate->text() == row.label)
                    label = candidate;
            }
            ASSERT_NE(label, nullptr);
            ASSERT_TRUE(label->isVisible());
            ASSERT_FALSE(row.text.isEmpty());
            const int labelBottom = firstLetterBottom(
                in(label), label->fontMetrics().horizontalAdvance(row.label.at(0)), true);
            // Inside the control's frame, where only its text is drawn.
            const int controlBottom = firstLetterBottom(in(row.control).adjusted(4, 4, -4, -4),
                row.control->fontMetrics().horizontalAdvance(row.text.at(0)), false);
            ASSERT_GE(labelBottom, 0);
            ASSERT_GE(controlBottom, 0);
            EXPECT_LE(std::abs(labelBottom - controlBottom), 1)
                << "label " << labelBottom << ", control " << controlBottom;
        }
    }
}

// With a keychain on this computer, the empty window and the password field say the password
// goes into the computer's keychain.
TEST_F(UploadSheetTest, WithAKeychainThePasswordGoesToTheComputersKeychain)
{
    UploadPasswords &passwords = UploadPasswords::shared();
    passwords.checkKeeping();
    ASSERT_TRUE(QTest::qWaitFor(
        [&passwords] { return passwords.keeping() == UploadPasswords::Keeping::keychain; }));
    auto sheet = makeSheet();
    ASSERT_TRUE(sheet->showsEmptyState());
    EXPECT_EQ(sheet->emptyNote()->text(),
        QStringLiteral("FTP, FTPS o SFTP. La contraseña se guarda en el llavero del ordenador."));
    sheet->addButton()->click();
    ASSERT_NE(sheet->form(), nullptr);
    EXPECT_EQ(sheet->form()->passwordField()->placeholderText(),
        QStringLiteral("Se guarda en el llavero del ordenador"));
}

TEST_F(UploadSheetTest, EmbeddedFormHasNoHeaderFooterOrFixedSize)
{
    m_store.setServers({ server(QStringLiteral("S"), QStringLiteral("h")) });
    UploadSheet embedded(m_state, nullptr, m_store, m_queue);
    EXPECT_TRUE(embedded.isEmbedded());
    EXPECT_EQ(embedded.header(), nullptr);
    EXPECT_EQ(embedded.footer(), nullptr);
    EXPECT_EQ(embedded.sendButton(), nullptr);
    EXPECT_NE(embedded.minimumSize(), UploadSheet::sheetSize());
    ASSERT_NE(embedded.form(), nullptr);
    embedded.addButton()->click();
    EXPECT_EQ(embedded.rowNames().last(), QStringLiteral("Servidor 2"));

    auto sheet = makeSheet();
    EXPECT_NE(sheet->header(), nullptr);
    // It opens at its size and can be made as small as a laptop leaves room for.
    EXPECT_EQ(sheet->size(), UploadSheet::sheetSize());
    EXPECT_EQ(sheet->minimumSize(), leastWindowSize(UploadSheet::sheetSize()));
}

} // namespace

// "Enviar por FTP…" in an empty folder opens the window, where servers can be set up; its send
// button says there is nothing to send.
TEST_F(UploadSheetTest, TheCommandOpensTheWindowWithNothingToSend)
{
    showPhotos(0, 0);
    ASSERT_TRUE(m_state.selectedPhotos().isEmpty());
    m_state.upload().openUpload();
    EXPECT_EQ(m_state.activeSheet(), SheetKind::upload);

    m_store.setServers({ server(QStringLiteral("Agencia"), QStringLiteral("ftp.example.com")) });
    auto sheet = makeSheet();
    EXPECT_EQ(sheet->sendButton()->text(), QStringLiteral("Enviar 0 imágenes"));
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    m_state.setActiveSheet(std::nullopt);
}
