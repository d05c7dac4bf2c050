// Applying template values to a photo's IPTC values: keys, variables, person codes, list modes
// and the names that join the persons.

#include "iptc/IPTCTemplate.h"
#include "model/PhotoMeta.h"

#include <gtest/gtest.h>

namespace {

// Code 7 has a part in parentheses and code 8 has none. That tells the whole text, which goes into
// fields, from the bare name, which joins the persons: "Ana Pérez (CD Lugo)" against "Ana Pérez".
const IPTCCodeTable kCodes {
    { QStringLiteral("7"), QStringLiteral("Ana Pérez (CD Lugo)") },
    { QStringLiteral("8"), QStringLiteral("Berta Gil") },
};

// A fixed date, so {año} gives 2019 whenever the tests run. Nothing else is set, which leaves
// variables such as {objetivo} without a value.
PhotoMeta metaOf2019()
{
    PhotoMeta meta;
    meta.date = QDateTime(QDate(2019, 6, 2), QTime(12, 0));
    return meta;
}

// Fills the two maps directly under their raw key names, without going through setText or setList.
// Blank and untrimmed values therefore reach the code under test as written.
IPTCData data(const QHash<QString, QString> &text, const QHash<QString, QStringList> &lists = {})
{
    return IPTCData { text, lists };
}

// Holds the photo, its path and the code table fixed, so a test varies just the values, keys and
// modes. The path makes {nombre} give IMG_0042, without folder or extension. The result is a pair:
// the new values and the set of keys that were touched.
IPTCApplied apply(const IPTCData &current, const IPTCData &values, const QList<IPTCKey> &keys,
    IPTCListMode mode = IPTCListMode::add, bool addPersons = true)
{
    return applyingTemplate(current, values, QSet<IPTCKey>(keys.cbegin(), keys.cend()), mode,
        metaOf2019(), QStringLiteral("/fotos/IMG_0042.JPG"), kCodes, addPersons);
}

TEST(IPTCTemplateApply, fillsVariablesAndCodesInTextFields)
{
    const IPTCData values
        = data({ { QStringLiteral("caption"), QStringLiteral("Gol de #7 en {año}") },
            { QStringLiteral("city"), QStringLiteral("{nombre}") },
            { QStringLiteral("url"), QStringLiteral("{nombre}") },
            { QStringLiteral("email"), QStringLiteral("{año}@x.es #7") } });
    const auto [result, keys]
        = apply({}, values, { IPTCKey::caption, IPTCKey::city, IPTCKey::url, IPTCKey::email });
    EXPECT_EQ(
        result.textValue(IPTCKey::caption), QStringLiteral("Gol de Ana Pérez (CD Lugo) en 2019"));
    EXPECT_EQ(result.textValue(IPTCKey::city), QStringLiteral("IMG_0042"));
    // The same text was expanded in city, so the difference comes from the key and not from the
    // variable.
    EXPECT_EQ(result.textValue(IPTCKey::url), QStringLiteral("{nombre}"));
    EXPECT_EQ(result.textValue(IPTCKey::email), QStringLiteral("{año}@x.es #7"));
    // The caption took the whole text of code 7, while persons gets the name without its
    // parentheses.
    EXPECT_EQ(result.listValue(IPTCKey::persons), QStringList { QStringLiteral("Ana Pérez") });
    // Persons was not among the keys asked for. It is in the returned set because the codes filled
    // it, and a caller that writes just the returned keys needs it there.
    EXPECT_EQ(keys,
        (QSet<IPTCKey> {
            IPTCKey::caption, IPTCKey::city, IPTCKey::url, IPTCKey::email, IPTCKey::persons }));
}

TEST(IPTCTemplateApply, theTenContactAndCodeKeysStayLiteral)
{
    const QList<IPTCKey> literal { IPTCKey::webStatement, IPTCKey::email, IPTCKey::phone,
        IPTCKey::url, IPTCKey::address, IPTCKey::contactCity, IPTCKey::contactRegion,
        IPTCKey::postalCode, IPTCKey::contactCountry, IPTCKey::countryCode };
    // Goes through the whole key list, so a new text key is expected to expand unless it is added
    // to the literal ones above.
    for (const IPTCKey key : IPTCKeys::allCases()) {
        if (IPTCKeys::isList(key))
            continue;
        SCOPED_TRACE(IPTCKeys::rawValue(key).toStdString());
        IPTCData values;
        values.setText(key, QStringLiteral("{año} #8"));
        const auto [result, keys] = apply({}, values, { key });
        const QString expected
            = literal.contains(key) ? QStringLiteral("{año} #8") : QStringLiteral("2019 Berta Gil");
        EXPECT_EQ(result.textValue(key), expected);
        // A literal key leaves persons alone as well: "#8" in a phone stays text and adds no name.
        EXPECT_EQ(keys.contains(IPTCKey::persons), !literal.contains(key));
    }
}

TEST(IPTCTemplateApply, variablesSeeThePhotosValuesFirstThenTheTemplates)
{
    // The photo has a city; the template has a creator; both are read by one context taken
    // before any field changes.
    const IPTCData current = data({ { QStringLiteral("city"), QStringLiteral("Lugo") } });
    const IPTCData values = data({ { QStringLiteral("city"), QStringLiteral("Vigo") },
        { QStringLiteral("creator"), QStringLiteral("Eva") },
        { QStringLiteral("headline"), QStringLiteral("{ciudad}, {autor}") } });
    const auto [result, keys]
        = apply(current, values, { IPTCKey::city, IPTCKey::creator, IPTCKey::headline });
    // {ciudad} gives Lugo, the photo's own city, although the same call changes the city to Vigo.
    // {autor} finds no creator in the photo and falls back to the template's Eva.
    EXPECT_EQ(result.textValue(IPTCKey::headline), QStringLiteral("Lugo, Eva"));
    EXPECT_EQ(result.textValue(IPTCKey::city), QStringLiteral("Vigo"));
}

TEST(IPTCTemplateApply, textsAreStoredUntrimmedAndBlankResultsRemoveTheField)
{
    const IPTCData current = data({ { QStringLiteral("title"), QStringLiteral("Viejo") },
        { QStringLiteral("event"), QStringLiteral("Viejo") },
        { QStringLiteral("city"), QStringLiteral("Viejo") } });
    // Three outcomes in one call. "  Final  " keeps its spaces; {objetivo} has no value here, so a
    // lone space is left and counts as blank; two line breaks are blank too.
    const IPTCData values = data({ { QStringLiteral("title"), QStringLiteral("  Final  ") },
        { QStringLiteral("event"), QStringLiteral("{objetivo} ") },
        { QStringLiteral("city"), QStringLiteral("\n\n") } });
    const auto [result, keys]
        = apply(current, values, { IPTCKey::title, IPTCKey::event, IPTCKey::city });
    EXPECT_EQ(result.textValue(IPTCKey::title), QStringLiteral("  Final  "));
    // Looks for the key in the map itself, since a field stored as an empty text would not be a
    // removed field.
    EXPECT_FALSE(result.text.contains(QStringLiteral("event")));
    EXPECT_FALSE(result.text.contains(QStringLiteral("city")));
    // Removed fields stay in the returned set, so their removal can be written to the photo like
    // any other change.
    EXPECT_EQ(keys.size(), 3);
}

TEST(IPTCTemplateApply, keysOutsideTheSetAreNeverChanged)
{
    const IPTCData current = data({ { QStringLiteral("title"), QStringLiteral("Mío") } },
        { { QStringLiteral("keywords"), { QStringLiteral("a") } } });
    const IPTCData values = data({ { QStringLiteral("title"), QStringLiteral("Otro") },
                                     { QStringLiteral("city"), QStringLiteral("Lugo") } },
        { { QStringLiteral("keywords"), { QStringLiteral("b") } } });
    // Title and keywords have values in the template but are not asked for, so the photo keeps
    // "Mío" and "a".
    const auto [result, keys] = apply(current, values, { IPTCKey::city });
    EXPECT_EQ(result.textValue(IPTCKey::title), QStringLiteral("Mío"));
    EXPECT_EQ(result.listValue(IPTCKey::keywords), QStringList { QStringLiteral("a") });
    EXPECT_EQ(result.textValue(IPTCKey::city), QStringLiteral("Lugo"));
    EXPECT_EQ(keys, QSet<IPTCKey> { IPTCKey::city });
}

struct ListCase
{
    IPTCListMode mode;
    QStringList current;
    QStringList added;
    QStringList expected;
};

TEST(IPTCTemplateApply, listsAreAddedAfterOrReplaceThePhotosOwn)
{
    // In the first case "b" matches the photo's "B" without regard to case and is dropped, and "c"
    // goes to the end. The third case trims " x ", drops the empty item and expands {año}. The
    // last shows that replacing with an empty list clears the photo's own.
    const QList<ListCase> cases {
        { IPTCListMode::add, { "a", "B" }, { "b", "c" }, { "a", "B", "c" } },
        { IPTCListMode::replace, { "a", "B" }, { "b", "c" }, { "b", "c" } },
        { IPTCListMode::add, {}, { " x ", "", "{año}" }, { "x", "2019" } },
        { IPTCListMode::replace, { "a" }, {}, {} },
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(IPTCListModes::rawValue(c.mode).toStdString());
        const auto [result, keys] = apply(data({}, { { QStringLiteral("keywords"), c.current } }),
            data({}, { { QStringLiteral("keywords"), c.added } }), { IPTCKey::keywords }, c.mode);
        EXPECT_EQ(result.listValue(IPTCKey::keywords), c.expected);
        // An empty result takes the key out of the map instead of leaving an empty list behind.
        EXPECT_EQ(result.lists.contains(QStringLiteral("keywords")), !c.expected.isEmpty());
        EXPECT_EQ(keys, QSet<IPTCKey> { IPTCKey::keywords });
    }
}

TEST(IPTCTemplateApply, codesInListItemsGiveTheWholeTextAndNoNames)
{
    const auto [result, keys] = apply({},
        data({},
            { { QStringLiteral("persons"), { QStringLiteral("#7") } },
                { QStringLiteral("keywords"), { QStringLiteral("#8") } } }),
        { IPTCKey::persons, IPTCKey::keywords });
    // Adding persons is on by default in apply, yet neither "Ana Pérez" nor "Berta Gil" joins the
    // list. Codes in list items are replaced in place and supply no names.
    EXPECT_EQ(
        result.listValue(IPTCKey::persons), QStringList { QStringLiteral("Ana Pérez (CD Lugo)") });
    EXPECT_EQ(result.listValue(IPTCKey::keywords), QStringList { QStringLiteral("Berta Gil") });
}

struct PersonsCase
{
    bool addPersons;
    QStringList current;
    QStringList expected;
    bool touched;
};

TEST(IPTCTemplateApply, namesOfCodesJoinThePersonsWhenAsked)
{
    // The caption holds codes 7 and 8. The first case adds both names in the order they appear.
    // The second has the option off, so Carla stays alone and persons is not reported. In the
    // third "ana pérez" counts as the same person and keeps the photo's spelling.
    const QList<PersonsCase> cases {
        { true, {}, { "Ana Pérez", "Berta Gil" }, true },
        { false, { "Carla" }, { "Carla" }, false },
        // Already there: nothing changes, and persons is still written.
        { true, { "ana pérez", "Berta Gil" }, { "ana pérez", "Berta Gil" }, true },
    };
    for (const PersonsCase &c : cases) {
        SCOPED_TRACE(c.addPersons);
        const auto [result, keys] = apply(data({}, { { QStringLiteral("persons"), c.current } }),
            data({ { QStringLiteral("caption"), QStringLiteral("Foto #7 y #8") } }),
            { IPTCKey::caption }, IPTCListMode::add, c.addPersons);
        EXPECT_EQ(result.textValue(IPTCKey::caption),
            QStringLiteral("Foto Ana Pérez (CD Lugo) y Berta Gil"));
        EXPECT_EQ(result.listValue(IPTCKey::persons), c.expected);
        EXPECT_EQ(keys.contains(IPTCKey::persons), c.touched);
    }
}

TEST(IPTCTemplateApply, templatesRoundTripThroughJsonAndRejectAnUnknownListMode)
{
    IPTCTemplate record { QUuid::createUuid(), QStringLiteral("Boda"), {}, IPTCListMode::replace };
    record.data.setText(IPTCKey::city, QStringLiteral("Lugo"));
    record.data.setList(IPTCKey::keywords, { QStringLiteral("boda") });
    QJsonObject json = record.toJson();
    EXPECT_EQ(json.value(QLatin1String("listMode")).toString(), QStringLiteral("replace"));
    EXPECT_EQ(IPTCTemplate::fromJson(json), record);
    // The id is read back from lower case without braces as well, and gives an equal record.
    json.insert(QStringLiteral("id"), record.id.toString(QUuid::WithoutBraces).toLower());
    EXPECT_EQ(IPTCTemplate::fromJson(json), record);
    json.insert(QStringLiteral("listMode"), QStringLiteral("merge"));
    // An unknown list mode rejects the whole record. It does not fall back to add, which would
    // change how the template is applied.
    EXPECT_FALSE(IPTCTemplate::fromJson(json));
}

} // namespace
