// The toast: its two looks, the reveal link (one request with every file, then gone at once),
// no link without files, one line shortened, and the window showing it outside the preview.

#include "ViewsTestSupport.h"

#include "model/Toast.h"
#include "platform/workspace/Workspace.h"
#include "views/common/Accent.h"
#include "views/window/ContentView.h"
#include "views/window/ToastView.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

// Checks the toast widget in its full and compact form, first alone and then inside the window.
// The standalone views are handed a toast through setToast, while the window tests build a
// ContentView and let showToast on the fixture's state reach the view by itself. A click on the
// link calls the revealer and clears the toast in the state, so the state is where its
// disappearance and the later failure message are read.
TEST(ToastLook, FullAndCompact)
{
    const ToastView::Look full = ToastView::look(false);
    const ToastView::Look compact = ToastView::look(true);
    struct Case
    {
        const char *name;
        double actual;
        double expected;
    };
    // Everything is compared as double so that one table holds both fonts and pixel measures. The
    // radius passes through int first, which drops a fraction: 10.4 would count as 10.
    const Case cases[] = {
        { "full font", full.fontPoints, 13 },
        { "compact font", compact.fontPoints, 12 },
        { "full padding x", double(full.paddingX), 16 },
        { "compact padding x", double(compact.paddingX), 12 },
        { "full padding y", double(full.paddingY), 10 },
        { "compact padding y", double(compact.paddingY), 4 },
        { "full radius", double(int(full.radius)), 10 },
        { "compact radius", double(int(compact.radius)), 7 },
        { "full shadow", double(full.shadow), 10 },
        { "compact shadow", double(compact.shadow), 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
    // QColor keeps alpha as an integer, so 0.85 need not come back exactly and gets a tolerance.
    // The rgb() comparisons leave alpha out, since rgb() reports an opaque colour.
    EXPECT_NEAR(full.fill.alphaF(), 0.85, 0.01);
    EXPECT_EQ(full.fill.rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(compact.fill.rgb(), accentColor().rgb());
    EXPECT_NEAR(compact.fill.alphaF(), 0.18, 0.01);
    EXPECT_NEAR(full.border.alphaF(), 0.12, 0.01);
    EXPECT_NEAR(compact.border.alphaF(), 0.08, 0.01);
}

class ToastTest : public ViewsTest
{
protected:
    // The window's own toast, not the action bar's compact one.
    static ToastView *fullToast(ContentView &content)
    {
        // findChildren searches the whole tree, so the action bar's toast turns up too and has to
        // be skipped. The result is null when there is no full toast, which callers assert before
        // using it.
        for (ToastView *candidate : content.findChildren<ToastView *>()) {
            if (!candidate->isCompact())
                return candidate;
        }
        return nullptr;
    }
};

TEST_F(ToastTest, RevealAllFilesOnceAndDismiss)
{
    ToastView view(*m_state, false);
    QList<QStringList> requests;
    // Each call adds one whole list, so one request with three files stays distinct from three
    // requests with one file each.
    view.setRevealer([&requests](const QStringList &paths) { requests << paths; });
    const QStringList files { QStringLiteral("/fotos/a.jpg"), QStringLiteral("/fotos/b.jpg"),
        QStringLiteral("/fotos/c.jpg") };
    m_state->showToast(QStringLiteral("3 imágenes copiadas"), files);
    ASSERT_TRUE(m_state->toast().has_value());
    view.setToast(*m_state->toast());
    // The view is never shown, so isVisible() would be false whatever the link's state; isHidden()
    // tells whether the link itself was hidden.
    ASSERT_FALSE(view.revealButton()->isHidden());
    EXPECT_EQ(view.revealButton()->text(), QStringLiteral("Mostrar en el gestor de archivos"));

    click(view.revealButton());
    EXPECT_EQ(requests, QList<QStringList> { files });
    EXPECT_FALSE(m_state->toast().has_value());

    // A toast without files has no link.
    m_state->showToast(QStringLiteral("Nombre copiado"));
    // The same view is used again, so the link shown for the first toast has to be taken away.
    view.setToast(*m_state->toast());
    EXPECT_TRUE(view.revealButton()->isHidden());
    EXPECT_EQ(view.message(), QStringLiteral("Nombre copiado"));
}

TEST_F(ToastTest, ARevealThatNothingCanShowSaysSo)
{
    // No session bus to ask a file manager on, and nothing that opens folders.
    Workspace::shared().setBusConnectionForTesting(QStringLiteral("kavlo-no-bus"));
    Workspace::shared().setFolderOpenerForTesting([](const QString &) { return false; });
    // The workspace is shared by the whole process. The guard puts both settings back on every way
    // out, including the early return of a failed ASSERT.
    const auto restore = qScopeGuard([] {
        Workspace::shared().setBusConnectionForTesting({});
        Workspace::shared().setFolderOpenerForTesting({});
    });
    ToastView view(*m_state, false);
    m_state->showToast(QStringLiteral("3 imágenes copiadas"), { QStringLiteral("/fotos/a.jpg") });
    view.setToast(*m_state->toast());
    click(view.revealButton());
    // The click takes the first toast away, so a value here is the next one. Waiting keeps the
    // event loop running, as the failure may be reported later.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_state->toast().has_value(); }, 30000));
    ASSERT_TRUE(m_state->toast().has_value());
    EXPECT_EQ(m_state->toast()->message,
        QStringLiteral("No se pudo mostrar en el gestor de archivos: no se encuentra ninguno"));
    EXPECT_TRUE(m_state->toast()->reveal.isEmpty());
}

TEST_F(ToastTest, TextAndLinkInTheUIFontAtTheLooksPointSize)
{
    for (const bool compact : { false, true }) {
        SCOPED_TRACE(compact ? "compact" : "full");
        ToastView view(*m_state, compact);
        view.setToast(Toast { QUuid::createUuid(), QStringLiteral("3 imágenes copiadas"),
            { QStringLiteral("/fotos/a.jpg") } });
        QLabel *text = view.findChild<QLabel *>();
        ASSERT_NE(text, nullptr);
        // The casts give both pointers one type, which the braced list needs for the loop.
        for (const QWidget *shown : { static_cast<const QWidget *>(text),
                 static_cast<const QWidget *>(view.revealButton()) }) {
            EXPECT_EQ(shown->font().pointSizeF(), ToastView::look(compact).fontPoints);
            EXPECT_EQ(shown->font().weight(), QFont::Medium);
        }
    }
}

TEST_F(ToastTest, OneLineShortenedWhenLong)
{
    ToastView view(*m_state, true);
    // Twelve characters repeated 40 times make 480, far more than fits in 300 pixels.
    const QString longText = QString(QStringLiteral("«muy largo» ")).repeated(40);
    view.setToast(Toast { QUuid::createUuid(), longText, {} });
    view.resize(300, view.sizeHint().height());
    view.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.shownMessage().endsWith(QStringLiteral("…")));
    EXPECT_LT(view.shownMessage().size(), longText.size());
    // Only the shown text is cut; message() keeps the whole one. The height limit that follows is
    // exact: two lines plus the compact padding of 4 above and 4 below would reach it and fail.
    EXPECT_EQ(view.message(), longText);
    // Pill and content keep to one line.
    EXPECT_LT(view.sizeHint().height(), 2 * view.fontMetrics().height() + 8);
}

TEST_F(ToastTest, WindowShowsItOutsideThePreview)
{
    load({ photo(QStringLiteral("a.jpg")) });
    ContentView content(*m_state);
    content.resize(1400, 900);
    content.show();
    QCoreApplication::processEvents();
    // The full one belongs to the window; the compact one sits in the action bar.
    ToastView *full = fullToast(content);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->isHidden());
    m_state->showToast(QStringLiteral("Hecho"));
    // No events are processed after showToast, so the view has to appear within that call.
    EXPECT_FALSE(full->isHidden());
    EXPECT_EQ(full->message(), QStringLiteral("Hecho"));
    // 14 points between the pill and the bottom of the centre.
    QWidget *centre = full->parentWidget();
    // pillRect() is in the toast's coordinates, hence the toast's top is added. QRect::bottom() is
    // the last row inside, hence the + 1: a toast at 740 with a pill bottom of 45 ends at 786,
    // leaving 14 of 800.
    EXPECT_EQ(centre->height() - (full->geometry().top() + full->pillRect().bottom() + 1), 14);

    // A newer toast replaces it at once.
    m_state->showToast(QStringLiteral("Otra cosa"));
    EXPECT_EQ(full->message(), QStringLiteral("Otra cosa"));
}

TEST_F(ToastTest, AShortMessageStaysOnOneLine)
{
    load({ photo(QStringLiteral("a.jpg")) });
    ContentView content(*m_state);
    content.resize(1400, 900);
    content.show();
    QCoreApplication::processEvents();
    ToastView *full = fullToast(content);
    ASSERT_NE(full, nullptr);
    const struct
    {
        QString message;
        QStringList reveal;
    } cases[] = {
        { QStringLiteral("«Boda» en la Papelera"), {} },
        { QStringLiteral("Ruta copiada"), {} },
        { QStringLiteral("Hecho"), {} },
        { QStringLiteral("No hay más imágenes así en esa dirección"), {} },
        { QStringLiteral("3 imágenes copiadas"), { QStringLiteral("/fotos/a.jpg") } },
        { QStringLiteral("«Día 1 — Ceremonia» en la Papelera"), {} },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.message.toStdString());
        m_state->showToast(test.message, test.reveal);
        QCoreApplication::processEvents();
        // The label is found by its full text, so a message that was shortened or not yet replaced
        // leaves this null and stops the test.
        QLabel *text = nullptr;
        for (QLabel *label : full->findChildren<QLabel *>()) {
            if (label->text() == test.message)
                text = label;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_LT(text->height(), 2 * text->fontMetrics().lineSpacing());
        // The height the label was given could hide a wrapped text, so this asks what the text
        // needs at its present width. With a line spacing of 17 the limit is 18, while two lines
        // would need about 34.
        EXPECT_LE(text->heightForWidth(text->width()), text->fontMetrics().lineSpacing() + 1);
    }
}
