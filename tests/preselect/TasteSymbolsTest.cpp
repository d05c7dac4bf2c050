// Every symbol the taste and preselection windows draw is a glyph of the icon font: the names are
// read from the windows' sources, mapped through Symbol and shaped with the installed font.

#include "PreselectTestSupport.h"

#include "preselect/TasteCenter.h"
#include "preselect/TasteStore.h"
#include "preselect/ui/PreselectSheet.h"
#include "preselect/ui/TasteSheet.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The symbol names a source passes to Symbol or as the icon of a settings section.
QStringList symbolNames(const QString &source)
{
    static const QRegularExpression uses(QString::fromLatin1(
        R"re((?:Symbol::(?:pixmap|icon)\(\s*|new SSection\(\s*QStringLiteral\("[^"]*"\)\s*,\s*))re"
        R"re(QStringLiteral\("([^"]+)"\))re"));
    QStringList names;
    for (const QRegularExpressionMatch &match : uses.globalMatch(source))
        names.append(match.captured(1));
    return names;
}

// The glyphs the font shapes `text` into.
QList<quint32> shapedGlyphs(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    for (const QGlyphRun &run : layout.glyphRuns())
        glyphs.append(run.glyphIndexes());
    return glyphs;
}

} // namespace

TEST(TasteSymbols, EverySymbolOfTheWindowsIsAGlyphOfTheIconFont)
{
    const QFont font = Symbol::font(24);
    ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("Material Icons"))
        << "the icon font (fonts-material-design-icons-iconfont) is not installed";
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());

    const char *const windows[]
        = { "preselect/ui/TasteSheet.cpp", "preselect/ui/PreselectSheet.cpp" };
    for (const char *window : windows) {
        SCOPED_TRACE(window);
        QFile file(QStringLiteral(KAVLO_TESTS_DIR "/../Kavlo/") + QLatin1String(window));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList names = symbolNames(QString::fromUtf8(file.readAll()));
        ASSERT_FALSE(names.isEmpty());
        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            const QString ligature = Symbol::glyph(name);
            ASSERT_FALSE(ligature.isEmpty()) << "no glyph for the symbol name";
            // The font knows every letter of the ligature's name...
            for (const QChar letter : ligature)
                EXPECT_TRUE(raw.supportsCharacter(letter));
            // ...and shapes the whole name into one icon, not into a word of letters.
            const QList<quint32> glyphs = shapedGlyphs(ligature, font);
            ASSERT_EQ(glyphs.size(), 1)
                << ligature.toStdString() << " is not a ligature of the font";
            EXPECT_NE(glyphs.constFirst(), 0u);
        }
    }
}

// The header symbols stand at their point sizes (26 beside the preselection's title, 24 beside
// the taste window's): on the screen that is more pixels than points.
TEST(TasteSymbols, TheHeaderSymbolsStandAtTheirPointSizes)
{
    PreselectTest::StateFixture fixture;
    TempDir storeDir;
    TasteStore store(storeDir.path());
    TasteCenter center(store);
    QDialog dialog;
    const PreselectSheet preselect(fixture.state, dialog);
    const TasteSheet taste(fixture.state, dialog, center);
    const struct
    {
        const char *window;
        const QWidget *sheet;
        double points;
    } headers[] = {
        { "preselection", &preselect, 26 },
        { "taste", &taste, 24 },
    };
    for (const auto &header : headers) {
        SCOPED_TRACE(header.window);
        const auto *symbol = header.sheet->findChild<QLabel *>(QStringLiteral("headerSymbol"));
        ASSERT_NE(symbol, nullptr);
        const int side = SymbolDrawing::pixels(header.points);
        EXPECT_EQ(symbol->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
    }
}
