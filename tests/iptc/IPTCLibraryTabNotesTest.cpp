// The hints and notes of the templates and person-codes tabs: the empty states' examples and
// the template form's closing note are in the caption font, the UI font's family at 10 points,
// on the real tabs.

#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCTemplateEdits.h"
#include "iptc/ui/IPTCCodesTab.h"
#include "iptc/ui/IPTCTemplatesTab.h"
#include "model/AppState.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The label of `root` whose text begins so; null when there is none.
QLabel *labelStarting(const QWidget &root, const QString &start)
{
    const QList<QLabel *> labels = root.findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->text().startsWith(start))
            return label;
    }
    return nullptr;
}

TEST(IPTCLibraryTabNotes, theExamplesAndTheClosingNoteAreInTheCaptionFont)
{
    QFile::remove(IPTCLibrary::fileURL());
    IPTCLibrary library;
    library.setCodeLists({});
    library.setTemplates({});
    // One template, so that its form (with the closing note) is built beside the empty state.
    IPTCTemplateEdits::addTemplate(library);
    AppState state;

    IPTCTemplatesTab templates(state, library, [] {});
    templates.resize(1120, 700);
    templates.show();
    ASSERT_FALSE(templates.isShowingEmptyState());
    IPTCCodesTab codes(library);
    codes.resize(1120, 700);
    codes.show();
    ASSERT_TRUE(codes.isShowingEmptyState());

    struct Case
    {
        const char *where;
        const QWidget &tab;
        QString start;
    };
    const Case cases[] = {
        { "templates: empty state's example", templates, QStringLiteral("Ejemplo: una por") },
        { "templates: closing note", templates, QStringLiteral("Solo se aplican los campos") },
        { "codes: empty state's explanation", codes, QStringLiteral("En cualquier campo") },
    };
    const QString family = QFontInfo(QApplication::font()).family();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        const QLabel *label = labelStarting(c.tab, c.start);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->font().pointSizeF(), 10.0);
        EXPECT_EQ(QFontInfo(label->font()).family(), family);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

} // namespace
