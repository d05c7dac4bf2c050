// The sending-servers pane: its header and paragraph over the upload window in its embedded
// form, the paragraph wrapping at narrow widths, the same with or without servers.

#include "support/TempDir.h"

#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "settings/ui/FTPSettings.h"
#include "upload/ui/UploadSheet.h"
#include "views/common/Divider.h"
#include "views/common/SettingsHeader.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The pane on its own at its place's size in the settings window, with fresh settings.
class FTPPane : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pane.resize(960, 860);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }

    TempDir dir;
    Preferences preferences { dir.filePath(QStringLiteral("prefs.json")) };
    AppState state { preferences };
    FTPSettings pane { state };
};

} // namespace

TEST_F(FTPPane, ShowsTheHeaderTheTextAndTheEmbeddedServers)
{
    EXPECT_EQ(pane.header()->title(), QStringLiteral("Servidores de envío"));
    EXPECT_EQ(pane.header()->symbol(), QStringLiteral("server.rack"));
    EXPECT_EQ(pane.explanationLabel()->text(),
        QStringLiteral("Los servidores FTP, FTPS o SFTP a los que envías imágenes. Se usan desde "
                       "Imágenes › Enviar por FTP (Ctrl+Mayús+U), el botón derecho o el envío "
                       "automático al marcar con un color. Las contraseñas se guardan en el "
                       "llavero del ordenador."));
    EXPECT_EQ(pane.explanationLabel()->textFormat(), Qt::PlainText);

    // The upload window without its title row and sending bar, taking the rest of the pane.
    UploadSheet *servers = pane.servers();
    ASSERT_NE(servers, nullptr);
    EXPECT_TRUE(servers->isEmbedded());
    EXPECT_EQ(servers->header(), nullptr);
    EXPECT_EQ(servers->footer(), nullptr);
    EXPECT_TRUE(servers->isVisible());
    EXPECT_EQ(servers->width(), pane.width());
    EXPECT_EQ(servers->geometry().bottom(), pane.height() - 1);

    // Header, text, divider and servers, top to bottom.
    const auto top = [this](const QWidget *widget) { return widget->mapTo(&pane, QPoint()).y(); };
    const QFrame *divider = nullptr;
    for (const QFrame *frame : pane.findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
        if (frame->frameShape() == QFrame::HLine)
            divider = frame;
    }
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->width(), pane.width());
    EXPECT_LT(top(pane.header()), top(pane.explanationLabel()));
    EXPECT_LT(top(pane.explanationLabel()), top(divider));
    EXPECT_LT(top(divider), top(servers));
    EXPECT_EQ(pane.explanationLabel()->mapTo(&pane, QPoint()).x(), 24);
}

TEST_F(FTPPane, TheTextWrapsAndIsNeverCut)
{
    QLabel *text = pane.explanationLabel();

    // At the pane's width in the window and as narrow as the server list and its editor allow, the
    // text takes as many lines as it needs.
    for (const int width : { 960, pane.minimumSizeHint().width() }) {
        SCOPED_TRACE(width);
        pane.resize(width, 860);
        ASSERT_TRUE(QTest::qWaitFor([&] { return text->width() == width - 48; })) << text->width();
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        EXPECT_GT(text->height(), text->fontMetrics().height());
    }
}

// The line between the paragraph and the servers is the windows' faint divider, drawn as every
// other divider between sections is.
TEST_F(FTPPane, TheDividerIsTheWindowsFaintLine)
{
    QFrame *divider = nullptr;
    for (QFrame *frame : pane.findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
        if (frame->frameShape() == QFrame::HLine)
            divider = frame;
    }
    ASSERT_NE(divider, nullptr);
    QWidget host;
    QFrame *reference = faintDivider(&host);
    reference->resize(divider->size());
    // Each line alone over black, as over the window's dark grey: its own colour shows.
    const auto drawnOverBlack = [](QWidget *line) {
        QImage image(line->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        line->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage drawn = drawnOverBlack(divider);
    const QImage expected = drawnOverBlack(reference);
    ASSERT_EQ(drawn.size(), expected.size());
    bool lineSeen = false;
    for (int y = 0; y < expected.height(); ++y) {
        SCOPED_TRACE(y);
        const int x = expected.width() / 2;
        lineSeen = lineSeen || expected.pixelColor(x, y) != QColor(Qt::black);
        EXPECT_EQ(drawn.pixelColor(x, y).name().toStdString(),
            expected.pixelColor(x, y).name().toStdString());
    }
    EXPECT_TRUE(lineSeen);
    EXPECT_TRUE(drawn == expected);
}
