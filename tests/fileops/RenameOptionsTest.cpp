// The rename sheet's options: the stored settings and their fallbacks, the templates' patterns,
// the template shown as chosen, the mode changes of the template rows, and what each control
// stores.

#include "FileOpsTestSupport.h"

#include "support/TempDir.h"

#include "fileops/RenameSheetModel.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Kind = NameToken::Kind;

// Each test gets its own preferences file in a temporary folder, with a state built on it. Tests
// either store values and then open a sheet to see how they are read, or use the sheet's setters
// and look at what was stored. The members are destroyed in reverse order: the state, the
// preferences, and the folder last.
class RenameOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
    }

    // The sheet as it opens now, on the state's selection.
    std::unique_ptr<RenameSheetModel> open()
    {
        // Each call builds a new model on the same state, so values that a test stored beforehand
        // are what the new sheet starts from.
        return std::make_unique<RenameSheetModel>(*m_state);
    }

    // Finds a template by its id. An unknown id is recorded as a failure and the first template is
    // returned, because the fatal assertions of the test library cannot be used in a function that
    // returns a value.
    static const RenameTemplate &byId(const QString &id)
    {
        for (const RenameTemplate &candidate : RenameOptions::templates()) {
            if (candidate.id == id)
                return candidate;
        }
        ADD_FAILURE() << "no template " << id.toStdString();
        return RenameOptions::templates().constFirst();
    }
    // Reduces a pattern to the kinds of its blocks, in order, so that patterns can be compared
    // without their texts and formats.
    static QList<Kind> kinds(const NamePattern &pattern)
    {
        QList<Kind> list;
        for (const NameToken &token : pattern.tokens)
            list.append(token.kind);
        return list;
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
};

} // namespace

TEST_F(RenameOptionsTest, FirstUse)
{
    const auto sheet = open();
    EXPECT_FALSE(sheet->isCustom());
    EXPECT_EQ(RenameOptions::separator(*m_prefs), QStringLiteral("_"));
    EXPECT_EQ(RenameOptions::start(*m_prefs), 1);
    EXPECT_EQ(RenameOptions::digits(*m_prefs), 3);
    EXPECT_FALSE(RenameOptions::caseOn(*m_prefs));
    EXPECT_EQ(RenameOptions::chosenNameCase(*m_prefs), NameCase::keep);
    EXPECT_EQ(RenameOptions::chosenExtCase(*m_prefs), NameCase::keep);
    EXPECT_EQ(sheet->selectedTemplateID(), QStringLiteral("simple"));
    // No folder open: the name is "Imagen", and the pattern a text block of it and a number.
    EXPECT_EQ(sheet->simpleName(), QStringLiteral("Imagen"));
    EXPECT_EQ(kinds(sheet->pattern()), (QList<Kind> { Kind::text, Kind::counter }));
    EXPECT_EQ(sheet->pattern().tokens.constFirst().text, QStringLiteral("Imagen"));
    EXPECT_EQ(sheet->pattern().separator, QStringLiteral("_"));
    // Reading the fallbacks above and opening the sheet must leave the preferences without a
    // single key.
    EXPECT_TRUE(m_prefs->keys().isEmpty()) << "opening stores nothing";
}

TEST_F(RenameOptionsTest, TheTemplatesAndTheirPatterns)
{
    // The comparison covers the order of the templates as well as their ids.
    const QStringList ids { QStringLiteral("simple"), QStringLiteral("date-name"),
        QStringLiteral("name-original"), QStringLiteral("date-original"),
        QStringLiteral("date-time"), QStringLiteral("camera"), QStringLiteral("number") };
    QStringList shown;
    for (const RenameTemplate &listed : RenameOptions::templates())
        shown.append(listed.id);
    EXPECT_EQ(shown, ids);

    struct Case
    {
        QString id;
        QString storedSeparator;
        QString separator;
    };
    // An empty stored separator gives "_" for date-time and camera, which would otherwise run
    // their blocks together, but stays empty for number. A separator that is not empty is used as
    // stored, a single space included.
    const QList<Case> cases {
        { QStringLiteral("date-time"), QString(), QStringLiteral("_") },
        { QStringLiteral("date-time"), QStringLiteral("-"), QStringLiteral("-") },
        { QStringLiteral("number"), QString(), QString() },
        { QStringLiteral("number"), QStringLiteral("."), QStringLiteral(".") },
        { QStringLiteral("name-original"), QStringLiteral(" "), QStringLiteral(" ") },
        { QStringLiteral("camera"), QString(), QStringLiteral("_") },
    };
    const auto sheet = open();
    // The spaces and the tab around the name must not reach the pattern: the text blocks below are
    // expected to hold just "Boda".
    sheet->setSimpleName(QStringLiteral("  Boda\t"));
    for (const Case &c : cases) {
        SCOPED_TRACE(
            c.id.toStdString() + " with separator '" + c.storedSeparator.toStdString() + "'");
        sheet->setSeparator(c.storedSeparator);
        const NamePattern made = sheet->templatePattern(byId(c.id).kinds);
        EXPECT_EQ(kinds(made), byId(c.id).kinds);
        EXPECT_EQ(made.separator, c.separator);
        for (const NameToken &token : made.tokens) {
            // Just text blocks carry the typed name, and just date and time blocks carry a format;
            // in the other kinds both fields are empty.
            EXPECT_EQ(token.text, token.kind == Kind::text ? QStringLiteral("Boda") : QString());
            const QString format = token.kind == Kind::date ? QStringLiteral("yyyyMMdd")
                : token.kind == Kind::time                  ? QStringLiteral("HHmmss")
                                                            : QString();
            EXPECT_EQ(token.format, format);
        }
    }
}

TEST_F(RenameOptionsTest, TheChosenTemplateFollowsThePatternsKinds)
{
    const auto sheet = open();
    // The spy is connected before the first template is applied, so the single signal counted at
    // the end shows that applying date-time did not ask for the focus.
    QSignalSpy focus(sheet.get(), &RenameSheetModel::nameFocusRequested);
    sheet->applyTemplate(byId(QStringLiteral("date-time")));
    EXPECT_TRUE(sheet->isCustom());
    EXPECT_EQ(m_prefs->string(RenameOptions::kModeKey), QStringLiteral("custom"));
    EXPECT_EQ(sheet->selectedTemplateID(), QStringLiteral("date-time"));
    // The pattern of the template is stored as soon as it is applied, not just held in the sheet.
    EXPECT_EQ(RenameOptions::storedPattern(*m_prefs), sheet->pattern());

    // A new date format keeps the template; removing the time block makes it custom.
    NamePattern edited = sheet->pattern();
    // The selected row is found from the kinds of the blocks alone, so a change of format within a
    // block does not affect it.
    edited.tokens[0].format = QStringLiteral("yyyy-MM-dd");
    sheet->setPattern(edited);
    EXPECT_EQ(sheet->selectedTemplateID(), QStringLiteral("date-time"));
    edited.tokens.removeAt(1);
    sheet->setPattern(edited);
    EXPECT_EQ(sheet->selectedTemplateID(), QStringLiteral("custom"));

    // A text and a number block in custom mode are "Personalizado", never "Nombre y número".
    sheet->setPattern(NamePattern {
        { NameToken::make(Kind::text, QStringLiteral("x")), NameToken::make(Kind::counter) },
        QStringLiteral("_") });
    // These blocks have the same kinds as the simple template, so the mode has to decide before
    // the kinds are compared.
    EXPECT_EQ(sheet->selectedTemplateID(), QStringLiteral("custom"));

    // "Nombre y número": the simple mode, the pattern kept, the name field asked for.
    const NamePattern kept = sheet->pattern();
    sheet->applyTemplate(byId(QStringLiteral("simple")));
    EXPECT_FALSE(sheet->isCustom());
    // The custom pattern is left untouched by the switch to the simple mode and is not replaced by
    // the simple one.
    EXPECT_EQ(sheet->pattern(), kept);
    EXPECT_EQ(sheet->selectedTemplateID(), QStringLiteral("simple"));
    EXPECT_EQ(focus.count(), 1);
}

TEST_F(RenameOptionsTest, PersonalizadoStartsFromTheSimplePatternOnce)
{
    const auto sheet = open();
    // Leaves a camera pattern behind in the custom mode. The pattern checked below must come from
    // the simple name and separator and not from this older one.
    sheet->applyTemplate(byId(QStringLiteral("camera")));
    sheet->applyTemplate(byId(QStringLiteral("simple")));
    sheet->setSimpleName(QStringLiteral("Boda"));
    sheet->setSeparator(QStringLiteral("-"));
    sheet->chooseCustom();
    EXPECT_TRUE(sheet->isCustom());
    EXPECT_EQ(kinds(sheet->pattern()), (QList<Kind> { Kind::text, Kind::counter }));
    EXPECT_EQ(sheet->pattern().tokens.constFirst().text, QStringLiteral("Boda"));
    EXPECT_EQ(sheet->pattern().separator, QStringLiteral("-"));
    EXPECT_EQ(RenameOptions::storedPattern(*m_prefs), sheet->pattern());

    const NamePattern first = sheet->pattern();
    sheet->setSimpleName(QStringLiteral("Otra"));
    // The sheet is already in custom mode, so the call must not build the pattern again; that
    // would overwrite the blocks with the new name "Otra".
    sheet->chooseCustom();
    EXPECT_EQ(sheet->pattern(), first) << "a second click changes nothing";
}

TEST_F(RenameOptionsTest, TheModeTable)
{
    struct Case
    {
        QVariant stored;
        bool custom;
    };
    // Just the exact text "custom" gives the custom mode. Another case, an unknown word, a number
    // or no value at all reads as simple.
    const QList<Case> cases {
        { QVariant(), false },
        { QStringLiteral("simple"), false },
        { QStringLiteral("custom"), true },
        { QStringLiteral("Custom"), false },
        { QStringLiteral("blocks"), false },
        { 1, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        m_prefs->setValue(RenameOptions::kModeKey, c.stored);
        // The sheet is opened after the value is stored, so each row tests how a new sheet reads
        // it.
        const auto sheet = open();
        EXPECT_EQ(sheet->isCustom(), c.custom);
        // The rows are named by the pattern of the mode.
        EXPECT_EQ(sheet->activePattern() == sheet->pattern(), c.custom);
        EXPECT_EQ(sheet->selectedTemplateID() == QStringLiteral("simple"), !c.custom);
        // A value that is not understood stays as it was stored; the fallback applies to the
        // reading alone.
        EXPECT_EQ(m_prefs->value(RenameOptions::kModeKey), c.stored) << "reading stores nothing";
    }
}

TEST_F(RenameOptionsTest, EachControlStoresItsKeyAtOnce)
{
    const auto sheet = open();
    // Connected before the first setter, so the count below covers all six changes made through
    // the controls, one signal for each.
    QSignalSpy options(sheet.get(), &RenameSheetModel::optionsChanged);
    sheet->setSeparator(QStringLiteral(" "));
    EXPECT_EQ(m_prefs->string(RenameOptions::kSeparatorKey), QStringLiteral(" "));
    sheet->setStart(42);
    EXPECT_EQ(m_prefs->integer(RenameOptions::kStartKey), 42);
    sheet->setDigits(5);
    EXPECT_EQ(m_prefs->integer(RenameOptions::kDigitsKey), 5);
    sheet->setCaseOn(true);
    EXPECT_EQ(m_prefs->boolValue(RenameOptions::kCaseOnKey), true);
    sheet->setNameCase(NameCase::upper);
    EXPECT_EQ(m_prefs->string(RenameOptions::kNameCaseKey), QStringLiteral("upper"));
    sheet->setExtCase(NameCase::lower);
    EXPECT_EQ(m_prefs->string(RenameOptions::kExtCaseKey), QStringLiteral("lower"));
    EXPECT_EQ(options.count(), 6);

    const NamePattern pattern { { NameToken::make(Kind::camera), NameToken::make(Kind::counter) },
        QStringLiteral(".") };
    sheet->setPattern(pattern);
    EXPECT_EQ(RenameOptions::storedPattern(*m_prefs), pattern);
    // The pattern is stored as JSON text under its key, and reading that text directly must give
    // an equal pattern.
    EXPECT_EQ(
        NamePattern::fromJSON(m_prefs->string(RenameOptions::kPatternKey).value_or(QString())),
        pattern);

    // Turning the case change off keeps the chosen cases stored; none applies.
    sheet->setCaseOn(false);
    // chosenNameCase gives what the control shows, whether or not the change is on. nameCase gives
    // what a rename applies, which is keep while it is off.
    EXPECT_EQ(RenameOptions::chosenNameCase(*m_prefs), NameCase::upper);
    EXPECT_EQ(RenameOptions::nameCase(*m_prefs), NameCase::keep);
    EXPECT_EQ(RenameOptions::extCase(*m_prefs), NameCase::keep);

    // The typed name is not stored.
    sheet->setSimpleName(QStringLiteral("Boda"));
    // Goes through each stored key rather than one expected key, so the name would be found
    // wherever it had been written.
    for (const QString &key : m_prefs->keys())
        EXPECT_FALSE(m_prefs->string(key) == QStringLiteral("Boda")) << key.toStdString();
}

TEST_F(RenameOptionsTest, Fallbacks)
{
    struct Case
    {
        QString key;
        QVariant stored;
        // Run after the value is stored. It reads the preferences at that moment, not when the
        // table is built.
        std::function<bool()> holds;
    };
    // A value of the wrong type gives the default: "ten" reads as start 1, true reads as 3 digits
    // and not as 1, and 7 as a separator reads as "_". Values of the right type are kept even when
    // unusual, such as a start of -5 or an empty separator. Case names must match exactly, so
    // "UPPER" reads as keep.
    const QList<Case> cases {
        { RenameOptions::kStartKey, QStringLiteral("ten"),
            [this] { return RenameOptions::start(*m_prefs) == 1; } },
        { RenameOptions::kStartKey, -5, [this] { return RenameOptions::start(*m_prefs) == -5; } },
        { RenameOptions::kDigitsKey, true,
            [this] { return RenameOptions::digits(*m_prefs) == 3; } },
        { RenameOptions::kSeparatorKey, 7,
            [this] { return RenameOptions::separator(*m_prefs) == QStringLiteral("_"); } },
        { RenameOptions::kSeparatorKey, QString(),
            [this] { return RenameOptions::separator(*m_prefs).isEmpty(); } },
        { RenameOptions::kCaseOnKey, QStringLiteral("yes"),
            [this] { return !RenameOptions::caseOn(*m_prefs); } },
        { RenameOptions::kNameCaseKey, QStringLiteral("shout"),
            [this] { return RenameOptions::chosenNameCase(*m_prefs) == NameCase::keep; } },
        { RenameOptions::kExtCaseKey, QStringLiteral("UPPER"),
            [this] { return RenameOptions::chosenExtCase(*m_prefs) == NameCase::keep; } },
        { RenameOptions::kPatternKey, QStringLiteral("{not json"),
            [this] { return !RenameOptions::storedPattern(*m_prefs); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " = " + c.stored.toString().toStdString());
        m_prefs->setValue(c.key, c.stored);
        EXPECT_TRUE(c.holds());
        // Removes the key, so the next row and the checks after the loop start from unset values.
        m_prefs->remove(c.key);
    }

    // The run gets `keep` while the case change is off, whatever case is stored.
    m_prefs->setValue(RenameOptions::kExtCaseKey, QStringLiteral("upper"));
    EXPECT_EQ(RenameOptions::extCase(*m_prefs), NameCase::keep);
    // The stored "upper" takes effect as soon as the switch is on, without being stored again.
    m_prefs->setValue(RenameOptions::kCaseOnKey, true);
    EXPECT_EQ(RenameOptions::extCase(*m_prefs), NameCase::upper);

    // An unreadable pattern: the folder name and a number, joined by "_"; stored once changed.
    m_prefs->setValue(RenameOptions::kPatternKey, QStringLiteral("{not json"));
    const auto sheet = open();
    EXPECT_EQ(kinds(sheet->pattern()), (QList<Kind> { Kind::text, Kind::counter }));
    EXPECT_EQ(sheet->pattern().separator, QStringLiteral("_"));
    // Opening the sheet falls back in memory but leaves the unreadable text in place.
    EXPECT_EQ(m_prefs->string(RenameOptions::kPatternKey), QStringLiteral("{not json"));
}

TEST_F(RenameOptionsTest, SampleValuesAndExamplesWithoutPhotos)
{
    const auto sheet = open();
    // Written straight to the preferences after the sheet was opened, so the 7 expected below
    // shows that the sample reads the stored start when it is asked for.
    m_prefs->setValue(RenameOptions::kStartKey, 7);
    const NameValues sample = sheet->sampleValues();
    EXPECT_EQ(sample.camera, QStringLiteral("Z6"));
    EXPECT_EQ(sample.original, QStringLiteral("DSC_0001"));
    EXPECT_EQ(sample.folder, QStringLiteral("Carpeta"));
    EXPECT_EQ(sample.seq, 7);
    EXPECT_EQ(sample.digits, 3);
    // The sample's date is the current time. The two clock readings happen at different moments,
    // hence the tolerance of a minute.
    EXPECT_LE(qAbs(sample.date.secsTo(QDateTime::currentDateTime())), 60);

    // A cleared name: the simple pattern is the number alone, the template example still shows
    // the folder's name.
    sheet->setSimpleName(QStringLiteral(" \t "));
    // A name of nothing but spaces and tabs counts as empty, and the text block is left out
    // instead of being kept empty.
    EXPECT_EQ(kinds(sheet->simplePattern()), QList<Kind> { Kind::counter });
    // Start 7 with the default 3 digits gives 007, joined to the name by the default "_".
    EXPECT_EQ(sheet->templateExample(byId(QStringLiteral("simple"))), QStringLiteral("Imagen_007"));
    // The typed name is still blank, so the text block again shows "Imagen", here before the
    // sample's original name.
    EXPECT_EQ(sheet->templateExample(byId(QStringLiteral("name-original"))),
        QStringLiteral("Imagen_DSC_0001"));
}
