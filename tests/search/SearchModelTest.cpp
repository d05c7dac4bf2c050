/*
 * Checks the search model on its own, with no window. It covers the tables of fields, operators
 * and scopes, the rules built from them, the Spanish summaries and the JSON form of a saved
 * search. The tables come first because the rest leans on them: a rule takes its operator and
 * choice from its field, and the stored form names field, operator and scope by raw value. Label
 * names and known people come from objects shared by the whole process, so a test that changes
 * them has to put them back.
 */
#include "model/SearchQuery.h"
#include "search/SavedSearch.h"
#include "search/SearchScope.h"

#include "model/Appearance.h"
#include "model/PeopleNames.h"

#include "SearchTestSupport.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using SearchTest::rule;

// The groups joined in order must equal the full list of fields, so a field added to one table has
// to be added at the same place in the other.
TEST(SearchModelTest, TablesHaveEveryFieldOnceInOrder)
{
    // The sizes are written out as numbers, so adding or dropping a field or an operator fails
    // here until the count is changed on purpose.
    ASSERT_EQ(SearchFields::allCases().size(), 35);
    ASSERT_EQ(SearchOps::allCases().size(), 17);
    QList<SearchField> grouped;
    for (const SearchFieldGroup &group : SearchFieldGroup::all())
        grouped += group.fields;
    EXPECT_EQ(grouped, SearchFields::allCases());
    ASSERT_EQ(SearchFieldGroup::all().size(), 7);
    EXPECT_EQ(SearchFieldGroup::all().last().title, QStringLiteral("Marcas y análisis de Kavlo"));
    // The raw value is what gets stored. Two fields sharing one could not both read back as
    // themselves, so this loop also proves that the raw values differ.
    for (const SearchField field : SearchFields::allCases()) {
        EXPECT_EQ(SearchFields::fromRaw(SearchFields::rawValue(field)), field);
        EXPECT_FALSE(SearchFields::title(field).isEmpty());
    }
    for (const SearchOp op : SearchOps::allCases())
        EXPECT_EQ(SearchOps::fromRaw(SearchOps::rawValue(op)), op);
    for (const SearchScope scope : SearchScopes::allCases())
        EXPECT_EQ(SearchScopes::fromRaw(SearchScopes::rawValue(scope)), scope);
    // Raw values are matched with their case; an unknown one gives an empty optional and no
    // default field.
    EXPECT_FALSE(SearchFields::fromRaw(QStringLiteral("AnyText")));
    // The round trips above would still pass if a raw value were renamed, but searches already
    // saved under the old name would stop reading. These literals pin the spelling.
    EXPECT_EQ(SearchFields::rawValue(SearchField::captureDate), QStringLiteral("captureDate"));
    EXPECT_EQ(SearchOps::rawValue(SearchOp::isNotChoice), QStringLiteral("isNotChoice"));
}

TEST(SearchModelTest, NewRulesStartWithTheirKindsDefaults)
{
    // Both dates of a new rule are the start of the local day, not the current moment, which is
    // why they can be compared exactly.
    const QDateTime today = QDate::currentDate().startOfDay();
    const struct
    {
        SearchField field;
        SearchOp op;
        // Empty where the field takes no choice. The person field is empty too, since it has
        // nobody to offer while no people are known.
        const char *choice;
    } cases[] = {
        { SearchField::anyText, SearchOp::contains, "" },
        { SearchField::captureDate, SearchOp::onDay, "" },
        { SearchField::iso, SearchOp::eq, "" },
        { SearchField::fileType, SearchOp::isChoice, "raw" },
        { SearchField::color, SearchOp::isChoice, "0" },
        { SearchField::sharpness, SearchOp::isChoice, "sharp" },
        { SearchField::burst, SearchOp::isChoice, "best" },
        { SearchField::flash, SearchOp::isChoice, "on" },
        { SearchField::orientation, SearchOp::isChoice, "h" },
        { SearchField::gps, SearchOp::isChoice, "yes" },
        { SearchField::person, SearchOp::isChoice, "" },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(SearchFields::rawValue(item.field).toStdString());
        const SearchRule made = SearchRule::forField(item.field);
        EXPECT_EQ(made.op, item.op);
        EXPECT_EQ(made.choice, QLatin1String(item.choice));
        // Rules of all these kinds carry seven days and today's dates, even where the field has no
        // use for them, so a later move to a date field finds usable values.
        EXPECT_EQ(made.days, 7);
        EXPECT_EQ(made.date, today);
        EXPECT_EQ(made.date2, today);
        EXPECT_TRUE(made.text.isEmpty());
        EXPECT_FALSE(made.id.isNull());
    }
    // Ids are drawn anew per call, so two rules for the same field can still be told apart.
    EXPECT_NE(SearchRule::forField(SearchField::iso).id, SearchRule::forField(SearchField::iso).id);
}

TEST(SearchModelTest, ChangingTheFieldKeepsTextsAndAdjustsOperatorAndChoice)
{
    // The operator stays while the new field offers it: between passes from iso to focal. Keywords
    // has no between and falls back to contains, its default. The texts "2" and "4" survive both
    // moves, although contains uses just the first.
    SearchRule moved
        = rule(SearchField::iso, SearchOp::between, QStringLiteral("2"), QStringLiteral("4"));
    moved.setField(SearchField::focal);
    EXPECT_EQ(moved.op, SearchOp::between);
    moved.setField(SearchField::keywords);
    EXPECT_EQ(moved.op, SearchOp::contains);
    EXPECT_EQ(moved.text, QStringLiteral("2"));
    EXPECT_EQ(moved.text2, QStringLiteral("4"));

    SearchRule text = rule(SearchField::title, SearchOp::notContains, QStringLiteral("x"));
    text.setField(SearchField::caption);
    EXPECT_EQ(text.op, SearchOp::notContains);

    // Setting the field a rule already has must not reset its choice to the default "h". Moving on
    // to gps does replace it, because "v" is not one of its choices.
    SearchRule choice = SearchRule::forField(SearchField::orientation);
    choice.choice = QStringLiteral("v");
    choice.setField(SearchField::orientation);
    EXPECT_EQ(choice.choice, QStringLiteral("v"));
    choice.setField(SearchField::gps);
    EXPECT_EQ(choice.choice, QStringLiteral("yes"));
}

TEST(SearchModelTest, CompletenessAndSummaries)
{
    // On shutter a smaller number is a shorter time, so lte reads as "más rápida" and gte as "más
    // lenta". Three spaces count as no text while a newline counts as text. Between needs both
    // bounds, and 1/0 is no number, so those rules are incomplete.
    const struct
    {
        SearchRule rule;
        bool complete;
        // Empty means that just the completeness is checked for this case, not that the summary is
        // empty.
        const char *summary;
    } cases[] = {
        { rule(SearchField::iso, SearchOp::gte, QStringLiteral("3200")), true,
            "ISO es como mínimo 3200" },
        { rule(SearchField::shutter, SearchOp::lte, QStringLiteral("1/1000")), true,
            "Velocidad es igual o más rápida que 1/1000 s" },
        { rule(SearchField::shutter, SearchOp::gte, QStringLiteral("1/30")), true,
            "Velocidad es igual o más lenta que 1/30 s" },
        { rule(SearchField::focal, SearchOp::between, QStringLiteral("24"), QStringLiteral("70")),
            true, "Distancia focal está entre 24 y 70 mm" },
        { rule(SearchField::rating, SearchOp::eq, QStringLiteral("5")), true, "Estrellas es 5 ★" },
        { rule(SearchField::keywords, SearchOp::contains, QStringLiteral("boda")), true,
            "Palabras clave contiene «boda»" },
        { rule(SearchField::headline, SearchOp::isEmpty), true, "Titular está vacío" },
        { rule(SearchField::headline, SearchOp::contains, QStringLiteral("   ")), false, "" },
        { rule(SearchField::headline, SearchOp::contains, QStringLiteral("\n")), true, "" },
        { rule(SearchField::iso, SearchOp::eq, QStringLiteral("1/0")), false, "" },
        { rule(SearchField::iso, SearchOp::eq, QStringLiteral("abc")), false, "" },
        { rule(SearchField::iso, SearchOp::eq, QString()), false, "" },
        { rule(SearchField::shutter, SearchOp::eq, QStringLiteral("1/250")), true, "" },
        { rule(SearchField::focal, SearchOp::between, QStringLiteral("24")), false, "" },
        { rule(SearchField::captureDate, SearchOp::lastDays), true,
            "Fecha de disparo en los últimos 7 días" },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.summary);
        EXPECT_EQ(item.rule.isComplete(), item.complete);
        if (*item.summary) {
            // The expected texts hold accents, quotes and a star in UTF-8, which QLatin1String
            // would garble.
            EXPECT_EQ(item.rule.summary(), QString::fromUtf8(item.summary));
        }
    }

    // The summary shows the title of the choice, "raw + jpg", and not its stored id "rawjpg".
    SearchRule type = SearchRule::forField(SearchField::fileType);
    type.choice = QStringLiteral("rawjpg");
    EXPECT_EQ(type.summary(), QStringLiteral("Tipo de archivo es raw + jpg"));
    SearchRule gone = SearchRule::forField(SearchField::person);
    EXPECT_EQ(gone.summary(), QStringLiteral("Persona reconocida es "));
    // No known person has this id, so there is no title to show and the summary falls back to the
    // id itself.
    gone.choice = QStringLiteral("8D1F0A4C-0000-4000-8000-000000000001");
    EXPECT_EQ(gone.summary(), QStringLiteral("Persona reconocida es ") + gone.choice);

    SearchRule between = SearchRule::forField(SearchField::captureDate);
    between.op = SearchOp::dateBetween;
    between.date = QDate(2024, 3, 5).startOfDay();
    // At 23:00 on the last day the summary must still name 31/12/2024: the time of day neither
    // shows nor shifts the date.
    between.date2 = QDate(2024, 12, 31).startOfDay().addSecs(23 * 3600);
    EXPECT_EQ(
        between.summary(), QStringLiteral("Fecha de disparo está entre 05/03/2024 y 31/12/2024"));

    // The middle rule compares iso with "x", which is no number. It therefore drops out of the
    // active rules and the summary, and two of the three remain.
    SearchQuery query { true,
        { rule(SearchField::iso, SearchOp::gte, QStringLiteral("3200")),
            rule(SearchField::iso, SearchOp::eq, QStringLiteral("x")),
            rule(SearchField::headline, SearchOp::isEmpty) } };
    EXPECT_EQ(query.activeRules().size(), 2);
    EXPECT_EQ(query.summary(), QStringLiteral("ISO es como mínimo 3200 · Titular está vacío"));
    // The same rules are joined by "o" when any one of them is enough, and by a dot when all must
    // hold.
    query.all = false;
    EXPECT_EQ(query.summary(), QStringLiteral("ISO es como mínimo 3200 o Titular está vacío"));
    EXPECT_EQ(SearchQuery {}.summary(), QString());
}

TEST(SearchModelTest, ChoicesFollowLabelNamesAndKnownPeople)
{
    const QList<SearchChoice> colors = SearchFields::choices(SearchField::color);
    // Entry 0 is "Sin color" and the labels 1 to 8 follow, so the position in the list equals the
    // label number. The loop below relies on that.
    ASSERT_EQ(colors.size(), 9);
    EXPECT_EQ(colors.first(), (SearchChoice { QStringLiteral("0"), QStringLiteral("Sin color") }));
    for (int label = 1; label <= 8; ++label) {
        EXPECT_EQ(colors[label].id, QString::number(label));
        EXPECT_EQ(colors[label].title,
            QString::number(label) + QStringLiteral(" · ") + Appearance::shared().labelName(label));
    }
    const QUuid ana = QUuid::createUuid();
    PeopleNames::shared().setList({ { ana, QStringLiteral("Ana") } });
    const QList<SearchChoice> people = SearchFields::choices(SearchField::person);
    // Cleared before the assertions, since a failed ASSERT_EQ leaves the test at once and Ana
    // would then stay in the shared list. Tests that expect an empty choice for a person would
    // fail after it.
    PeopleNames::shared().setList({});
    ASSERT_EQ(people.size(), 1);
    // Compared as a QUuid, so the case of the letters in the id does not matter here.
    EXPECT_EQ(QUuid::fromString(people.first().id), ana);
    EXPECT_EQ(people.first().title, QStringLiteral("Ana"));
    EXPECT_TRUE(SearchFields::choices(SearchField::iso).isEmpty());
}

TEST(SearchModelTest, StoredFormWritesEveryKeyAndReadsBackExactly)
{
    SearchRule dated = SearchRule::forField(SearchField::captureDate);
    // The first number is the offset taken off on storing. What remains, 694224000123 ms, is
    // written as 694224000.123 seconds, so milliseconds must survive.
    dated.date = QDateTime::fromMSecsSinceEpoch(978307200000 + 694224000123);
    // Too large for 32 bits, so the days have to stay 64-bit through JSON and back.
    dated.days = 5000000000;
    const SavedSearch saved { QUuid::createUuid(), QStringLiteral("Boda"),
        SearchQuery { false, { dated, SearchRule::forField(SearchField::gps) } },
        SearchScope::disk };
    const QJsonObject json = saved.toJson();
    EXPECT_EQ(json.value("id").toString(), saved.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(json.value("scope").toString(), QStringLiteral("disk"));
    const QJsonObject first = json.value("query")["rules"].toArray().first().toObject();
    // All nine keys are written even though a date rule needs few of them, because reading refuses
    // a record that lacks one.
    EXPECT_EQ(first.keys().size(), 9);
    EXPECT_EQ(first.value("date").toDouble(), 694224000.123);
    EXPECT_EQ(first.value("days").toInteger(), 5000000000);
    EXPECT_EQ(first.value("id").toString(), first.value("id").toString().toUpper());

    // Going through bytes puts the number formatting to the test as well; a date rounded on
    // writing would make the comparison below fail.
    const QByteArray bytes = QJsonDocument(json).toJson();
    const std::optional<SavedSearch> back
        = SavedSearch::fromJson(QJsonDocument::fromJson(bytes).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, saved);
    EXPECT_EQ(back->toJson(), json);

    // Every key is required; a wrong type or an unknown raw value spoils the record.
    const QStringList keys = first.keys();
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        // Each round breaks a fresh copy in one place, so a refusal can come from that key alone.
        QJsonObject broken = first;
        broken.remove(key);
        EXPECT_FALSE(SearchRule::fromJson(broken));
    }
    const struct
    {
        const char *key;
        // Days must be a whole number, so 1.5 is refused, and the date must be a number, so a
        // readable date text is refused too.
        QJsonValue value;
    } wrong[] = { { "field", QStringLiteral("Iso") }, { "op", QStringLiteral("gt") },
        { "id", QStringLiteral("nope") }, { "days", 1.5 }, { "text", 3 },
        { "date", QStringLiteral("2024-01-01") } };
    for (const auto &item : wrong) {
        SCOPED_TRACE(item.key);
        QJsonObject broken = first;
        broken.insert(QLatin1String(item.key), item.value);
        EXPECT_FALSE(SearchRule::fromJson(broken));
    }
    // Any UUID text is an id, the all-zero one and lower-case digits too; any other text
    // spoils the record, the search's own id as much as a rule's.
    const struct
    {
        // The reader is stricter than QUuid::fromString, which accepts braces. Nor can a null
        // result stand for failure, since the all-zero id is valid and gives that same null value.
        const char *id;
        bool readable;
    } ids[] = { { "00000000-0000-0000-0000-000000000000", true },
        { "3f2504e0-4f89-11d3-9a0c-0305e82c3301", true },
        { "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", false },
        { "3F2504E0-4F89-11D3-9A0C-0305E82C330", false },
        { "3F2504E0-4F89-11D3-9A0C-0305E82C330G", false } };
    for (const auto &item : ids) {
        SCOPED_TRACE(item.id);
        QJsonObject rule = first;
        rule.insert("id", QLatin1String(item.id));
        EXPECT_EQ(SearchRule::fromJson(rule).has_value(), item.readable);
        QJsonObject search = json;
        // The rules inside stay intact here, so the search's own id alone decides whether the
        // record reads.
        search.insert("id", QLatin1String(item.id));
        const std::optional<SavedSearch> read = SavedSearch::fromJson(search);
        EXPECT_EQ(read.has_value(), item.readable);
        if (read) {
            EXPECT_EQ(read->id, QUuid::fromString(QLatin1String(item.id)));
        }
    }
    QJsonObject unknownScope = json;
    unknownScope.insert("scope", QStringLiteral("everywhere"));
    EXPECT_FALSE(SavedSearch::fromJson(unknownScope));
    // Unknown extra keys are ignored, so a record that holds more than this code knows still
    // reads.
    QJsonObject extra = json;
    extra.insert("more", 1);
    EXPECT_TRUE(SavedSearch::fromJson(extra));
}

} // namespace
