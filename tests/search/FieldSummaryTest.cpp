// One line for a field over several photos: the shared value, a count note, a range or a
// number of different values.

#include "search/InfoField.h"

#include "model/Photo.h"

#include "SearchTestSupport.h"

#include <gtest/gtest.h>

namespace {

using PhotoList = QList<std::shared_ptr<Photo>>;

// Photos whose value is read from a table by position; nothing where the table has none.
struct Values
{
    PhotoList photos;
    // The key is the photo's address, which stays valid only because `photos` above shares
    // ownership of the same objects.
    QHash<const Photo *, FacetValue> values;

    // The path takes the list's size before the append, so the photos are named /d/0.jpg, /d/1.jpg
    // and so on, and no two share a path. A missing value still adds the photo, which is how a
    // case says "this one has nothing".
    void add(const std::optional<FacetValue> &value)
    {
        const std::shared_ptr<Photo> photo
            = SearchTest::photo({ QStringLiteral("/d/%1.jpg").arg(photos.size()) });
        photos.append(photo);
        if (value)
            values.insert(photo.get(), *value);
    }

    InfoField::Value function() const
    {
        // The lambda holds its own copy of the table and does not refer back to this object.
        // Photos added after the call are therefore unknown to it, so call this once every value
        // is in.
        return [map = values](const Photo &photo) -> std::optional<FacetValue> {
            const auto it = map.constFind(&photo);
            if (it == map.cend())
                return std::nullopt;
            return *it;
        };
    }
};

struct SummaryCase
{
    const char *name;
    bool numeric;
    QList<std::optional<FacetValue>> values;
    std::optional<FieldSummary> expected;
};

// The order matters only to the numeric cases; the others leave it at 0.
FacetValue v(const char *label, double order = 0)
{
    return { QString::fromUtf8(label), order };
}

TEST(FieldSummaryTest, Table)
{
    const std::optional<FacetValue> none;
    // The flag in the expected summary is true only where every photo carries the same label. With
    // Madrid on 3 of 5 photos it is false and the count note says 3. A, B, C, A, B counts as 3
    // different values, not 5.
    const QList<SummaryCase> cases = {
        { "one target", false, { v("Nikon D70") }, FieldSummary { "Nikon D70", true } },
        { "three of five agree", false, { v("Madrid"), none, v("Madrid"), none, v("Madrid") },
            FieldSummary { QString::fromUtf8("Madrid  (en 3)"), false } },
        { "all five agree", true,
            { v("f/8", 8), v("f/8", 8), v("f/8", 8), v("f/8", 8), v("f/8", 8) },
            FieldSummary { "f/8", true } },
        { "same label, other orders", true, { v("x", 1), v("x", 2) }, FieldSummary { "x", true } },
        { "three cameras", false, { v("A"), v("B"), v("C"), v("A"), v("B") },
            FieldSummary { "Varios (3)", false } },
        { "three cameras, some missing", false, { v("A"), none, v("B"), v("C"), none },
            FieldSummary { "Varios (3)", false } },
        { "numeric range", true, { v("f/2.8", 2.8), v("f/4", 4), v("f/1.8", 1.8) },
            FieldSummary { QString::fromUtf8("f/1.8 – f/4"), false } },
        { "range, no note for missing", true, { none, v("f/4", 4), v("f/1.8", 1.8) },
            FieldSummary { QString::fromUtf8("f/1.8 – f/4"), false } },
        { "first of equal lows and highs", true,
            { v("b", 5), v("low1", 1), v("high1", 9), v("low2", 1), v("high2", 9) },
            FieldSummary { QString::fromUtf8("low1 – high1"), false } },
        { "one order for different labels", true, { v("uno", 3), v("dos", 3) },
            FieldSummary { QString::fromUtf8("uno – uno"), false } },
        { "no value", false, { none, none }, std::nullopt },
        { "no target", false, {}, std::nullopt },
    };
    for (const SummaryCase &c : cases) {
        SCOPED_TRACE(c.name);
        Values values;
        for (const std::optional<FacetValue> &value : c.values)
            values.add(value);
        EXPECT_EQ(InfoField::summary(c.numeric, values.function(), values.photos), c.expected);
    }
}

TEST(FieldSummaryTest, RealFieldOverPhotos)
{
    PhotoMeta withLens;
    withLens.lens = QStringLiteral("24-70");
    const PhotoList photos = { SearchTest::photo({ QStringLiteral("/d/a.jpg") }, withLens),
        SearchTest::photo({ QStringLiteral("/d/b.jpg") }, PhotoMeta()) };
    // Section and field are picked by position, so the title is asserted first: a reordered table
    // then fails there and not with a puzzling summary.
    const InfoField &lens = InfoSection::all().at(2).fields.at(1);
    ASSERT_EQ(lens.title, QStringLiteral("Objetivo"));
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(lens.summary(photos), (FieldSummary { QStringLiteral("24-70  (en 1)"), false }));
}

} // namespace
