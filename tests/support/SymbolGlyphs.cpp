/*
 * Lays the name out as one line in Symbol's font and adds up the glyphs over all runs of that
 * line.
 */
#include "support/SymbolGlyphs.h"

#include "views/common/Symbol.h"

#include <QGlyphRun>
#include <QTextLayout>

qsizetype symbolGlyphCount(const QString &ligature)
{
    QTextLayout layout(ligature, Symbol::font(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype count = 0;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun &run : runs)
        count += run.glyphIndexes().size();
    return count;
}
