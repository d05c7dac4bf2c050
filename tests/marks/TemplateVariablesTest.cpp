/*
 * Checks expandTemplateVariables, which replaces names in braces with values from the photo's
 * metadata, its file name and its IPTC fields, and replacingUnsafeScalars, which swaps control and
 * text direction characters for underscores. The expand helper fills in a fixed photo and file, so
 * a test passes only what it varies. TemplateUse decides whether inserted values go in as they are
 * or are adapted to file names.
 */
#include "marks/IPTCData.h"
#include "marks/UnsafeScalars.h"
#include "model/PhotoMeta.h"
#include "model/TemplateVariables.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

namespace {

const QString kFile = QStringLiteral("/fotos/partido/IMG_0012.CR2");

PhotoMeta meta()
{
    PhotoMeta result;
    result.date = QDateTime(QDate(2025, 3, 5), QTime(17, 40, 12), Qt::LocalTime);
    result.make = QStringLiteral("Canon");
    result.model = QStringLiteral("EOS R6");
    result.lens = QStringLiteral("RF 70-200mm F2.8");
    // Not a whole number, so that the rounding of {focal} shows.
    result.focal = 135.4;
    return result;
}

// The default photo is built anew for each call; passing std::nullopt is how a test asks for no
// metadata at all.
QString expand(const QString &text, const std::optional<PhotoMeta> &photo = meta(),
    const IPTCData &iptc = {}, TemplateUse use = TemplateUse::text)
{
    return expandTemplateVariables(text, photo, kFile, iptc, use);
}

} // namespace

TEST(TemplateVariables, DatesInSpanish)
{
    // The long date drops the leading zero of the day while the short forms keep it, and the
    // year's name works with and without ñ.
    const std::pair<const char *, const char *> cases[] = {
        { "{fecha_larga}", "5 de marzo de 2025" },
        { "{fecha}", "05/03/2025" },
        { "{dia}/{mes}", "05/03" },
        { "{mes_nombre}", "marzo" },
        { "{año}-{ano}", "2025-2025" },
        { "{hora}", "17:40" },
        { "Pie. {fecha_larga}", "Pie. 5 de marzo de 2025" },
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(expand(QString::fromUtf8(text)), QString::fromUtf8(expected));
    }
}

TEST(TemplateVariables, FileCameraLensFocalAndIPTC)
{
    IPTCData iptc;
    iptc.setText(IPTCKey::creator, QStringLiteral("Ana Pérez"));
    // The leading space has to survive, as values used as text are not trimmed.
    iptc.setText(IPTCKey::city, QStringLiteral(" Lugo"));
    iptc.setText(IPTCKey::country, QStringLiteral("España"));
    iptc.setText(IPTCKey::event, QStringLiteral("Liga · Jornada 3"));
    const std::pair<const char *, const char *> cases[] = {
        { "{archivo}|{nombre}", "IMG_0012.CR2|IMG_0012" },
        { "{camara}|{cámara}", "Canon EOS R6|Canon EOS R6" },
        { "{objetivo}", "RF 70-200mm F2.8" },
        { "{focal}", "135 mm" },
        { "{autor}, {autor} y {autor}", "Ana Pérez, Ana Pérez y Ana Pérez" },
        { "{ciudad}|{pais}|{país}|{evento}", " Lugo|España|España|Liga · Jornada 3" },
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(expand(QString::fromUtf8(text), meta(), iptc), QString::fromUtf8(expected));
    }
    PhotoMeta odd = meta();
    // A focal length this large comes out as a dash and not as a number, while 49.5 below rounds
    // up to 50.
    odd.focal = 1e7;
    EXPECT_EQ(expand(QStringLiteral("{focal}"), odd), QStringLiteral("—"));
    odd.focal = 49.5;
    EXPECT_EQ(expand(QStringLiteral("{focal}"), odd), QStringLiteral("50 mm"));
    // No IPTC data is given here: known names without a value vanish instead of staying as
    // written.
    EXPECT_EQ(expand(QStringLiteral("{autor}{ciudad}")), QString());
}

TEST(TemplateVariables, TextsLeftAlone)
{
    // Names have to match exactly, capitals and spaces included, and an unknown one stays with its
    // braces.
    const char *const unchanged[] = {
        "fecha y autor sin llaves",
        "{Fecha}",
        "{fecha }",
        "{desconocida}",
        "{{}",
        "{",
        "}{",
        "precio {10}",
    };
    for (const char *text : unchanged) {
        SCOPED_TRACE(text);
        EXPECT_EQ(expand(QString::fromUtf8(text)), QString::fromUtf8(text));
    }
    // Only the inner pair belongs to the variable; the outer braces stay.
    EXPECT_EQ(expand(QStringLiteral("{{fecha}}")), QStringLiteral("{05/03/2025}"));
    // An inserted value is not expanded again.
    IPTCData iptc;
    iptc.setText(IPTCKey::event, QStringLiteral("{fecha}"));
    EXPECT_EQ(expand(QStringLiteral("{evento}"), meta(), iptc), QStringLiteral("{fecha}"));
}

TEST(TemplateVariables, WithoutMetadataTodayAndEmptyCameraValues)
{
    const auto today = []() -> QString {
        const QDateTime now = QDateTime::currentDateTime();
        const QLocale spanish(QLocale::Spanish, QLocale::Spain);
        return spanish.toString(now, QStringLiteral("dd/MM/yyyy")) + QLatin1Char('|')
            + QString::number(now.date().year()) + QStringLiteral("|||");
    };
    // Today is taken before and after the call, so a run across midnight still matches one of the
    // two. The ||| at its end is the separators around empty camera, lens and focal values.
    const QString before = today();
    const QString text
        = expand(QStringLiteral("{fecha}|{año}|{camara}|{objetivo}|{focal}"), std::nullopt);
    const QString after = today();
    EXPECT_TRUE(text == before || text == after) << text.toStdString();

    PhotoMeta undated = meta();
    undated.date.reset();
    EXPECT_EQ(expand(QStringLiteral("{fecha}"), undated),
        expand(QStringLiteral("{fecha}"), std::nullopt));
    // Only the date falls back to today; the camera still comes from the metadata.
    EXPECT_EQ(expand(QStringLiteral("{camara}"), undated), QStringLiteral("Canon EOS R6"));
}

TEST(TemplateVariables, FileNamesGetSafeValues)
{
    IPTCData iptc;
    iptc.setText(IPTCKey::city, QStringLiteral("Vigo/Pontevedra"));
    iptc.setText(IPTCKey::event, QStringLiteral("."));
    iptc.setText(IPTCKey::creator, QStringLiteral("Ana\tPérez"));
    iptc.setText(IPTCKey::country, QStringLiteral("  ..  "));
    PhotoMeta photo = meta();
    photo.lens = QStringLiteral("Zoom 1:2.8\\II");
    const QString text = QStringLiteral("{ciudad}|{objetivo}|{evento}|{autor}|{pais}|{fecha}");
    // Slash, colon and backslash become hyphens and a tab becomes an underscore. A value of one
    // dot, or of two dots among spaces, turns into a single underscore. The slashes in the date
    // are changed too.
    EXPECT_EQ(expand(text, photo, iptc, TemplateUse::fileName),
        QStringLiteral("Vigo-Pontevedra|Zoom 1-2.8-II|_|Ana_Pérez|_|05-03-2025"));
    EXPECT_EQ(expand(text, photo, iptc, TemplateUse::text),
        QStringLiteral("Vigo/Pontevedra|Zoom 1:2.8\\II|.|Ana\tPérez|  ..  |05/03/2025"));
    // Only inserted values are cleaned; an empty value stays empty.
    EXPECT_EQ(expand(QStringLiteral("a/{autor}:b"), photo, {}, TemplateUse::fileName),
        QStringLiteral("a/:b"));
}

TEST(TemplateVariables, UnsafeScalars)
{
    // Eight special characters plus the newline and the tab make ten underscores, one for each.
    const QString unsafe = QStringLiteral("a") + QChar(0x01) + QChar(0x7F) + QChar(0x200E)
        + QChar(0x200F) + QChar(0x202A) + QChar(0x202E) + QChar(0x2066) + QChar(0x2069)
        + QStringLiteral("\n\tb");
    EXPECT_EQ(replacingUnsafeScalars(unsafe), QStringLiteral("a__________b"));
    // U+2029 and U+202F lie just outside the range U+202A to U+202E, and the emoji is a surrogate
    // pair that must stay whole.
    const QString kept
        = QStringLiteral("ñ € ") + QChar(0x2029) + QChar(0x202F) + QString::fromUcs4(U"😀");
    EXPECT_EQ(replacingUnsafeScalars(kept), kept);
    EXPECT_EQ(replacingUnsafeScalars(QString()), QString());
}
