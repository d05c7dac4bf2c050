/*
 * Pins down the table of IPTC keys and the record that holds their values. The key tests compare
 * raw names, labels, flags and XMP property rows with literals written out here, so a renamed or
 * reordered key fails. The data tests go through the setters, or insert straight into the text and
 * lists maps to get values the setters would not store, and then check reading, emptiness, filling
 * from another record and the JSON form. The tests share no state.
 */
#include "MarksTestSupport.h"

#include "marks/IPTCData.h"
#include "marks/IPTCKey.h"
#include "marks/IPTCXMPProperty.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSet>

// The raw names are the keys of the text and lists maps and of their JSON form, so a changed
// spelling would lose values already stored under the old one.
TEST(IPTCKey, RawValuesAreTheCaseNamesInDeclarationOrder)
{
    const QStringList expected { "headline", "title", "caption", "captionWriter", "keywords",
        "persons", "event", "creator", "creatorTitle", "credit", "source", "copyright",
        "usageTerms", "webStatement", "email", "phone", "url", "address", "contactCity",
        "contactRegion", "postalCode", "contactCountry", "sublocation", "city", "state", "country",
        "countryCode", "jobId", "instructions" };
    const QList<IPTCKey> &all = IPTCKeys::allCases();
    // A fatal assertion, because the loop indexes the expected list with positions taken from
    // allCases().
    ASSERT_EQ(all.size(), expected.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(expected.at(i).toStdString());
        // The numeric value must equal the position: headline is 0 and instructions, the last of
        // 29, is 28.
        EXPECT_EQ(int(all.at(i)), int(i));
        EXPECT_EQ(IPTCKeys::rawValue(all.at(i)), expected.at(i));
        EXPECT_EQ(IPTCKeys::fromRaw(expected.at(i)), all.at(i));
    }
    // The lookup is exact: another case, a trailing space or a null string gives nullopt rather
    // than a near match.
    EXPECT_EQ(IPTCKeys::fromRaw(QStringLiteral("Headline")), std::nullopt);
    EXPECT_EQ(IPTCKeys::fromRaw(QStringLiteral("headline ")), std::nullopt);
    EXPECT_EQ(IPTCKeys::fromRaw(QString()), std::nullopt);
}

TEST(IPTCKey, LabelsTraitsAndContactKeys)
{
    EXPECT_EQ(IPTCKeys::label(IPTCKey::headline), QStringLiteral("Titular"));
    // Two keys may share a label, as contactCity and city do, so a label cannot identify a key.
    EXPECT_EQ(IPTCKeys::label(IPTCKey::contactCity), QStringLiteral("Ciudad"));
    EXPECT_EQ(IPTCKeys::label(IPTCKey::city), QStringLiteral("Ciudad"));
    EXPECT_EQ(IPTCKeys::label(IPTCKey::contactRegion), QStringLiteral("Provincia"));
    EXPECT_EQ(IPTCKeys::label(IPTCKey::state), QStringLiteral("Provincia o región"));
    EXPECT_EQ(IPTCKeys::label(IPTCKey::contactCountry), QStringLiteral("País"));
    EXPECT_EQ(IPTCKeys::label(IPTCKey::jobId), QStringLiteral("Referencia del trabajo"));
    EXPECT_EQ(IPTCKeys::placeholder(IPTCKey::copyright), QStringLiteral("© {año} Nombre"));
    // A key with nothing to suggest gives an empty string. QString compares null and empty as
    // equal, so either passes.
    EXPECT_EQ(IPTCKeys::placeholder(IPTCKey::postalCode), QString());
    EXPECT_TRUE(IPTCKeys::placeholder(IPTCKey::headline)
                    .startsWith(QStringLiteral("Resumen corto, p. ej. «")));
    EXPECT_EQ(IPTCKeys::placeholder(IPTCKey::city), IPTCKeys::placeholder(IPTCKey::contactCity));

    QList<IPTCKey> multiline;
    QList<IPTCKey> withoutCodes;
    for (const IPTCKey key : IPTCKeys::allCases()) {
        if (IPTCKeys::isMultiline(key))
            multiline.append(key);
        if (!IPTCKeys::expandsCodes(key))
            withoutCodes.append(key);
        EXPECT_FALSE(IPTCKeys::label(key).isEmpty());
    }
    // Both lists are gathered in declaration order, so these comparisons check order as well as
    // membership.
    EXPECT_EQ(multiline,
        (QList<IPTCKey> { IPTCKey::caption, IPTCKey::usageTerms, IPTCKey::instructions }));
    // Built in declaration order too: webStatement is at 13, the eight contact keys at 14 to 21
    // and countryCode at 26.
    QList<IPTCKey> expectedWithoutCodes { IPTCKey::webStatement };
    expectedWithoutCodes.append(IPTCKeys::contactKeys());
    expectedWithoutCodes.append(IPTCKey::countryCode);
    EXPECT_EQ(withoutCodes, expectedWithoutCodes);
    EXPECT_EQ(IPTCKeys::contactKeys(),
        (QList<IPTCKey> { IPTCKey::email, IPTCKey::phone, IPTCKey::url, IPTCKey::address,
            IPTCKey::contactCity, IPTCKey::contactRegion, IPTCKey::postalCode,
            IPTCKey::contactCountry }));
}

TEST(IPTCKey, PropertyMapRows)
{
    struct Row
    {
        IPTCKey key;
        const char *prefix;
        const char *name;
        XMPForm form;
    };
    // A sample rather than the whole table, picked so that each of the five forms compared here
    // appears at least once.
    const Row rows[] = {
        { IPTCKey::headline, "photoshop", "Headline", XMPForm::simple },
        { IPTCKey::title, "dc", "title", XMPForm::languageAlternative },
        { IPTCKey::keywords, "dc", "subject", XMPForm::unorderedList },
        { IPTCKey::persons, "Iptc4xmpExt", "PersonInImage", XMPForm::unorderedList },
        { IPTCKey::creator, "dc", "creator", XMPForm::orderedList },
        { IPTCKey::usageTerms, "xmpRights", "UsageTerms", XMPForm::languageAlternative },
        { IPTCKey::postalCode, "Iptc4xmpCore", "CiAdrPcode", XMPForm::contactField },
        { IPTCKey::sublocation, "Iptc4xmpCore", "Location", XMPForm::simple },
        { IPTCKey::jobId, "photoshop", "TransmissionReference", XMPForm::simple },
        { IPTCKey::instructions, "photoshop", "Instructions", XMPForm::simple },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const IPTCXMPProperty &property = IPTCKeys::xmpProperty(row.key);
        EXPECT_EQ(property.prefix, QLatin1String(row.prefix));
        EXPECT_EQ(property.localName, QLatin1String(row.name));
        EXPECT_EQ(property.form, row.form);
    }
    EXPECT_EQ(IPTCKeys::xmpProperty(IPTCKey::event).namespaceURI,
        QStringLiteral("http://iptc.org/std/Iptc4xmpExt/2008-02-29/"));
    EXPECT_EQ(IPTCKeys::xmpProperty(IPTCKey::email).namespaceURI,
        QStringLiteral("http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"));
    // Every key has a row whose prefix names its namespace consistently.
    QSet<QString> pairs;
    for (const IPTCKey key : IPTCKeys::allCases()) {
        const IPTCXMPProperty &property = IPTCKeys::xmpProperty(key);
        pairs.insert(property.prefix + QLatin1Char(' ') + property.namespaceURI);
        // Checked in both directions: a contact key needs the contactField form, and no other key
        // may have it.
        EXPECT_EQ(property.form == XMPForm::contactField, IPTCKeys::isContact(key));
    }
    // The rows above already use five prefixes, so five distinct pairs mean one namespace per
    // prefix. A mistyped URI in a single row would make a sixth pair.
    EXPECT_EQ(pairs.size(), 5);
}

TEST(IPTCData, TextsAreStoredUntrimmedAndBlankTextsRemoveTheField)
{
    IPTCData data;
    data.setText(IPTCKey::city, QStringLiteral("  Lugo\n"));
    EXPECT_EQ(data.textValue(IPTCKey::city), QStringLiteral("  Lugo\n"));
    EXPECT_TRUE(data.hasValue(IPTCKey::city));
    // Text made only of spaces, tabs and line breaks counts as blank for the setter, which removes
    // the map entry instead of storing an empty string.
    data.setText(IPTCKey::city, QStringLiteral(" \t\n \r\n"));
    EXPECT_FALSE(data.text.contains(QStringLiteral("city")));
    EXPECT_EQ(data.textValue(IPTCKey::city), QString());
    EXPECT_TRUE(data.textValue(IPTCKey::title).isEmpty());
    EXPECT_TRUE(data.isEmpty());
}

TEST(IPTCData, ListsAreTrimmedDeduplicatedWithoutCaseAndKeepFirstForms)
{
    IPTCData data;
    // " playa " is trimmed and then matches "Playa" without regard to case, and "FARO" matches
    // "faro" in the same way. The blank entries drop out, so six inputs leave two, each in the
    // spelling seen first.
    data.setList(IPTCKey::keywords,
        { QStringLiteral("Playa"), QStringLiteral(" playa "), QString(), QStringLiteral("faro"),
            QStringLiteral("FARO"), QStringLiteral("  ") });
    EXPECT_EQ(data.listValue(IPTCKey::keywords),
        (QStringList { QStringLiteral("Playa"), QStringLiteral("faro") }));
    // A list with nothing left after cleaning loses its map entry, as blank text does.
    data.setList(IPTCKey::keywords, { QString(), QStringLiteral(" ") });
    EXPECT_FALSE(data.lists.contains(QStringLiteral("keywords")));
    EXPECT_EQ(data.listValue(IPTCKey::persons), QStringList());

    // Case folding has to reach beyond ASCII, so "ñu" and "ÑU" both fall to the first form "Ñu".
    EXPECT_EQ(uniquedIgnoringCase({ QStringLiteral("Ñu"), QStringLiteral("ñu"), QStringLiteral("b"),
                  QStringLiteral("B"), QStringLiteral("ÑU") }),
        (QStringList { QStringLiteral("Ñu"), QStringLiteral("b") }));
}

TEST(IPTCData, ValuesEmptinessAndFilledKeys)
{
    IPTCData decoded;
    // Inserted past the setter, which would drop it. hasValue() ignores spaces and tabs but counts
    // a line break as content, so it is less strict than setText().
    decoded.text.insert(QStringLiteral("caption"), QStringLiteral("\n"));
    EXPECT_TRUE(decoded.hasValue(IPTCKey::caption));
    EXPECT_FALSE(decoded.isEmpty());
    decoded.text.insert(QStringLiteral("caption"), QStringLiteral(" \t "));
    EXPECT_FALSE(decoded.hasValue(IPTCKey::caption));
    // The map still has its caption entry here, so isEmpty() must judge the values and not the
    // size of the maps.
    EXPECT_TRUE(decoded.isEmpty());

    IPTCData data;
    data.setText(IPTCKey::country, QStringLiteral("España"));
    data.setText(IPTCKey::headline, QStringLiteral("Final"));
    data.setList(IPTCKey::persons, { QStringLiteral("Ana") });
    // The fields were set as country, headline, persons. The result follows the declaration order
    // of the keys, not the order of the calls.
    EXPECT_EQ(data.filledKeys(),
        (QList<IPTCKey> { IPTCKey::headline, IPTCKey::persons, IPTCKey::country }));
}

TEST(IPTCData, FillingEmptyKeepsTheReceiversValues)
{
    IPTCData receiver;
    receiver.setText(IPTCKey::title, QStringLiteral("A"));
    IPTCData other;
    other.setText(IPTCKey::title, QStringLiteral("B"));
    other.setText(IPTCKey::city, QStringLiteral("C"));
    // Inserted directly to keep the duplicate. The filled copy holds only "Faro", which shows that
    // copied lists get the same cleaning as in setList().
    other.lists.insert(
        QStringLiteral("keywords"), { QStringLiteral("Faro"), QStringLiteral("faro") });
    const IPTCData filled = receiver.fillingEmpty(other);
    EXPECT_EQ(filled.textValue(IPTCKey::title), QStringLiteral("A"));
    EXPECT_EQ(filled.textValue(IPTCKey::city), QStringLiteral("C"));
    EXPECT_EQ(filled.listValue(IPTCKey::keywords), QStringList { QStringLiteral("Faro") });

    // A value that hasValue() takes for blank is not copied, so no entry of bare spaces reaches
    // the result.
    IPTCData spaces;
    spaces.text.insert(QStringLiteral("city"), QStringLiteral("   "));
    EXPECT_FALSE(IPTCData().fillingEmpty(spaces).text.contains(QStringLiteral("city")));

    // A line-break-only text counts as a value for the test, but the setter does not store it.
    IPTCData breaks;
    breaks.text.insert(QStringLiteral("caption"), QStringLiteral("\n"));
    EXPECT_FALSE(IPTCData().fillingEmpty(breaks).text.contains(QStringLiteral("caption")));
}

TEST(IPTCData, JsonForm)
{
    // Both members are required and each value must have the right type. One number inside a list
    // rejects the whole record instead of being skipped.
    EXPECT_EQ(IPTCData::fromJson(json(R"({"text":{}})")), std::nullopt);
    EXPECT_EQ(IPTCData::fromJson(json(R"({"lists":{}})")), std::nullopt);
    EXPECT_EQ(IPTCData::fromJson(json(R"({"text":{"city":3},"lists":{}})")), std::nullopt);
    EXPECT_EQ(IPTCData::fromJson(json(R"({"text":{},"lists":{"keywords":"a"}})")), std::nullopt);
    EXPECT_EQ(
        IPTCData::fromJson(json(R"({"text":{},"lists":{"keywords":["a",1]}})")), std::nullopt);
    EXPECT_EQ(IPTCData::fromJson(json(R"({"text":{},"lists":{}})")), IPTCData());
    // An empty record still writes both members, since fromJson() refuses an object that lacks one
    // of them.
    EXPECT_EQ(IPTCData().toJson(), json(R"({"text":{},"lists":{}})"));

    IPTCData data;
    data.setText(IPTCKey::city, QStringLiteral(" Lugo "));
    data.setList(IPTCKey::keywords, { QStringLiteral("a"), QStringLiteral("b") });
    EXPECT_EQ(data.toJson(), json(R"({"text":{"city":" Lugo "},"lists":{"keywords":["a","b"]}})"));
    // The round trip keeps the spaces around "Lugo", because text is cleaned neither on writing
    // nor on reading.
    EXPECT_EQ(IPTCData::fromJson(data.toJson()), data);
}
