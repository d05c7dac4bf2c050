// The IPTC editor model: merging several photos' records, dirty fields, filling from a template,
// saving only what changed, and the save refused while another operation runs.

#include "iptc/IPTCEditor.h"

#include "IPTCTestSupport.h"

#include "model/OpProgress.h"
#include "model/Toast.h"
#include "iptc/IPTCLibrary.h"
#include "marks/IPTCTarget.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using IPTCTest::record;

// One row of the merge table. A key can be absent from `values` for two reasons: the records
// disagree on it, and then it is in `mixed`, or they share the same list, and then it is in
// neither.
struct MergeCase
{
    const char *name;
    QList<IPTCData> records;
    IPTCData values;
    QSet<IPTCKey> mixed;
};

TEST(IPTCEditor, mergesRecordsFieldByField)
{
    const QString verano = QStringLiteral("Verano");
    // One record passes through whole, lists included. With several, a text survives only if all
    // agree: "x" against "x " is mixed, while ñ typed as one character or as n plus U+0303 counts
    // as equal. Lists are compared in order and never shown, so {a, b} twice gives an empty list
    // that is not mixed, and {a, b} against {b, a} gives an empty list that is.
    const QList<MergeCase> cases {
        { "one photo shows everything",
            { record({ { "headline", verano } },
                { { "keywords", { "a", "b" } }, { "persons", { "Ana" } } }) },
            record({ { "headline", verano } },
                { { "keywords", { "a", "b" } }, { "persons", { "Ana" } } }),
            {} },
        { "same headline, different titles",
            { record({ { "headline", verano }, { "title", "x" } }),
                record({ { "headline", verano }, { "title", "y" } }) },
            record({ { "headline", verano } }), { IPTCKey::title } },
        { "a trailing space differs",
            { record({ { "title", "x" } }), record({ { "title", "x " } }) }, record({}),
            { IPTCKey::title } },
        { "canonically equal texts are the same",
            { record({ { "city", QStringLiteral("A Coruña") } }),
                record({ { "city", QStringLiteral("A Corun\u0303a") } }) },
            record({ { "city", QStringLiteral("A Coruña") } }), {} },
        { "same lists leave the form's list empty",
            { record({}, { { "keywords", { "a", "b" } } }),
                record({}, { { "keywords", { "a", "b" } } }) },
            record({}), {} },
        { "lists in another order are mixed",
            { record({}, { { "keywords", { "a", "b" } } }),
                record({}, { { "keywords", { "b", "a" } } }) },
            record({}), { IPTCKey::keywords } },
        { "a list on one photo only is mixed",
            { record({}, { { "keywords", { "a" } } }), record({}) }, record({}),
            { IPTCKey::keywords } },
        { "no photos", {}, record({}), {} },
    };
    for (const MergeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [values, mixed] = IPTCEditor::merged(c.records);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(mixed, c.mixed);
    }
}

// Works on real JPEG files in a temporary folder. GoogleTest builds a new fixture for each test,
// so the folder and the state start fresh, but the library is shared by the whole process and
// keeps what an earlier test put in it.
class IPTCEditorTest : public ::testing::Test
{
protected:
    // Writes a plain JPEG, saves the record into it and wraps the file as a photo. The checks are
    // EXPECT because ASSERT needs a function returning void, so a photo comes back even when
    // writing failed.
    std::shared_ptr<Photo> photoWith(const QString &name, const IPTCData &data)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(FixtureMaker::writeJpeg(path, {}));
        const QList<IPTCKey> filled = data.filledKeys();
        // The save writes just the keys it is handed, so the filled ones are passed; for an empty
        // record that is an empty set. An empty result means that nothing failed.
        EXPECT_TRUE(
            data.save(QSet<IPTCKey>(filled.cbegin(), filled.cend()), IPTCTarget { { path }, path })
                .isEmpty());
        ScannedItem item;
        item.url = path;
        item.previewURL = path;
        item.files = { path };
        return Photo::make(item);
    }

    // Reads the record back from disk, so a check made with it depends neither on the editor's
    // form nor on metadata held by the photo.
    static IPTCData stored(const std::shared_ptr<Photo> &photo)
    {
        return IPTCData::load(IPTCTarget { photo->files(), photo->url() });
    }

    // The wait runs the event loop, which lets the result of the load arrive. Returns false if the
    // editor is still loading after ten seconds.
    bool loadAndWait(IPTCEditor &editor, const IPTCEditor::PhotoList &photos)
    {
        editor.load(photos);
        return QTest::qWaitFor([&editor] { return !editor.loading(); }, 10000);
    }

    // Drops the outcome of the save and waits for its completion. A refused save does not run the
    // completion, so it would show up here as a timeout and a false result.
    bool saveAndWait(IPTCEditor &editor)
    {
        bool done = false;
        editor.save(m_state, [&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, 30000);
    }

    TempDir m_dir;
    AppState m_state;
    IPTCLibrary &m_library = IPTCLibrary::shared();
};

TEST_F(IPTCEditorTest, loadsOnePhotoAsItIsAndSeveralMerged)
{
    const auto a = photoWith(QStringLiteral("A.jpg"),
        record({ { "headline", "Verano" }, { "title", "Uno" } }, { { "keywords", { "x", "y" } } }));
    const auto b = photoWith(
        QStringLiteral("B.jpg"), record({ { "headline", "Verano" }, { "title", "Dos" } }));
    IPTCEditor editor(m_library);
    // A new editor counts as loading before its first load, so waiting for `loading()` to turn
    // false makes sense only after `load` has been called.
    EXPECT_TRUE(editor.loading());
    ASSERT_TRUE(loadAndWait(editor, { a }));
    EXPECT_EQ(editor.values(), stored(a));
    EXPECT_EQ(editor.listMode(), IPTCListMode::replace);
    // The same editor is loaded again, so values, mixed keys and list mode must all be replaced.
    // Keywords are mixed because B.jpg has none, and the mode moves to add because several photos
    // are open.
    ASSERT_TRUE(loadAndWait(editor, { a, b }));
    EXPECT_EQ(editor.values(), record({ { "headline", "Verano" } }));
    EXPECT_EQ(editor.mixed(), (QSet<IPTCKey> { IPTCKey::title, IPTCKey::keywords }));
    EXPECT_EQ(editor.listMode(), IPTCListMode::add);
    // Loading no photos must clear what the previous load left, including the mixed keys and the
    // add mode.
    ASSERT_TRUE(loadAndWait(editor, {}));
    EXPECT_EQ(editor.values(), record({}));
    EXPECT_TRUE(editor.mixed().isEmpty());
    EXPECT_EQ(editor.listMode(), IPTCListMode::replace);
}

TEST_F(IPTCEditorTest, aNewerLoadWinsOverAnOlderOne)
{
    const auto a = photoWith(QStringLiteral("A.jpg"), record({ { "title", "Uno" } }));
    const auto b = photoWith(QStringLiteral("B.jpg"), record({ { "title", "Dos" } }));
    IPTCEditor editor(m_library);
    QSignalSpy values(&editor, &IPTCEditor::valuesChanged);
    // Both loads are requested before control returns to the event loop, so the first is already
    // out of date when its result could be delivered.
    editor.load({ a });
    editor.load({ b });
    ASSERT_TRUE(QTest::qWaitFor([&editor] { return !editor.loading(); }, 10000));
    // Let the older read arrive too.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.values().textValue(IPTCKey::title), QStringLiteral("Dos"));
    // One signal for two loads: the outdated result is dropped without being announced, not shown
    // and then overwritten.
    EXPECT_EQ(values.count(), 1);
}

TEST_F(IPTCEditorTest, anEqualTextIsNoEditButAListAlwaysIs)
{
    IPTCEditor editor(m_library);
    ASSERT_TRUE(loadAndWait(editor,
        { photoWith(QStringLiteral("A.jpg"),
            record({ { "city", QStringLiteral("Coruña") } }, { { "keywords", { "a" } } })) }));
    // Neither call is an edit: the city is the stored one with its ñ spelt as n plus a combining
    // tilde, and the title was already empty.
    editor.setText(IPTCKey::city, QStringLiteral("Corun\u0303a"));
    editor.setText(IPTCKey::title, QString());
    EXPECT_TRUE(editor.dirty().isEmpty());
    // A trailing space is a real difference, so this time the city becomes dirty.
    editor.setText(IPTCKey::city, QStringLiteral("Coruña "));
    EXPECT_EQ(editor.dirty(), QSet<IPTCKey> { IPTCKey::city });
    // Setting a list marks it dirty even when it equals the loaded one, unlike a text.
    editor.setList(IPTCKey::keywords, { QStringLiteral("a") });
    EXPECT_EQ(editor.dirty(), (QSet<IPTCKey> { IPTCKey::city, IPTCKey::keywords }));
    // Blank text leaves no title entry in the values, yet the key becomes dirty, whereas the null
    // string set earlier did not make it so.
    editor.setText(IPTCKey::title, QStringLiteral(" \n"));
    EXPECT_FALSE(editor.values().text.contains(QStringLiteral("title")));
    EXPECT_TRUE(editor.dirty().contains(IPTCKey::title));
}

TEST_F(IPTCEditorTest, fillsTheFormFromATemplateUnexpanded)
{
    IPTCTemplate add { QUuid::createUuid(), QStringLiteral("T"), {}, IPTCListMode::add };
    // The capital B is deliberate: added to a photo holding a and b it must give a, b, c, which
    // shows that duplicates are found ignoring case and that the photo's own spelling stays.
    add.data.setList(IPTCKey::keywords, { QStringLiteral("B"), QStringLiteral("c") });
    add.data.setText(IPTCKey::copyright, QStringLiteral("© {año} Eva"));
    IPTCTemplate replace = add;
    replace.listMode = IPTCListMode::replace;
    const auto one
        = photoWith(QStringLiteral("A.jpg"), record({}, { { "keywords", { "a", "b" } } }));
    const auto two = photoWith(QStringLiteral("B.jpg"), record({}, { { "keywords", { "z" } } }));

    // With one photo the add template is joined to the list on show, and the replace template
    // takes its place. With three photos the lists are mixed and the form's is empty, so only the
    // template's B and c appear.
    const QList<std::tuple<IPTCTemplate, IPTCEditor::PhotoList, QStringList>> cases {
        { add, { one }, { "a", "b", "c" } },
        { replace, { one }, { "B", "c" } },
        { add, { one, two, photoWith(QStringLiteral("C.jpg"), record({})) }, { "B", "c" } },
    };
    for (const auto &[used, photos, keywords] : cases) {
        SCOPED_TRACE(photos.size());
        IPTCEditor editor(m_library);
        ASSERT_TRUE(loadAndWait(editor, photos));
        // Set to replace first, so that finding add afterwards with several photos can only come
        // from the template.
        editor.setListMode(IPTCListMode::replace);
        editor.applyTemplate(used);
        EXPECT_EQ(editor.values().listValue(IPTCKey::keywords), keywords);
        // The placeholder in braces stays as written: filling the form does not expand it.
        EXPECT_EQ(editor.values().textValue(IPTCKey::copyright), QStringLiteral("© {año} Eva"));
        EXPECT_EQ(editor.dirty(), (QSet<IPTCKey> { IPTCKey::keywords, IPTCKey::copyright }));
        // One photo stays in replace mode even with an add template, because the form already
        // holds the joined list.
        EXPECT_EQ(editor.listMode(), photos.size() > 1 ? used.listMode : IPTCListMode::replace);
    }
}

TEST_F(IPTCEditorTest, savesOnlyTheDirtyFieldsWithTheListMode)
{
    const QList<IPTCListMode> modes { IPTCListMode::add, IPTCListMode::replace };
    for (const IPTCListMode mode : modes) {
        SCOPED_TRACE(IPTCListModes::rawValue(mode).toStdString());
        // Both passes share one folder, so the mode's name in the file names keeps their photos
        // apart.
        const QString prefix = IPTCListModes::rawValue(mode);
        const IPTCEditor::PhotoList photos {
            photoWith(prefix + QStringLiteral("1.jpg"),
                record({ { "title", "Uno" } }, { { "keywords", { "k1" } } })),
            photoWith(prefix + QStringLiteral("2.jpg"), record({ { "title", "Dos" } })),
            photoWith(prefix + QStringLiteral("3.jpg"),
                record({ { "title", "Tres" } }, { { "keywords", { "k3" } } }))
        };
        IPTCEditor editor(m_library);
        ASSERT_TRUE(loadAndWait(editor, photos));
        editor.setListMode(mode);
        editor.setList(IPTCKey::keywords, { QStringLiteral("x") });
        ASSERT_TRUE(saveAndWait(editor));
        // In add mode each photo keeps its own keywords and gains x, and the one without any ends
        // with x alone; in replace mode all three end with just x.
        const QList<QStringList> expected = mode == IPTCListMode::add
            ? QList<QStringList> { { "k1", "x" }, { "x" }, { "k3", "x" } }
            : QList<QStringList> { { "x" }, { "x" }, { "x" } };
        const QStringList titles { "Uno", "Dos", "Tres" };
        for (qsizetype i = 0; i < photos.size(); ++i) {
            const IPTCData now = stored(photos.at(i));
            EXPECT_EQ(now.listValue(IPTCKey::keywords), expected.at(i));
            // The titles differ, so they are mixed in the form; each photo must keep its own
            // because nobody edited that field.
            EXPECT_EQ(now.textValue(IPTCKey::title), titles.at(i));
        }
        // The saved keyword heads the recent list. `value(0)` gives an empty string on an empty
        // list, so a missing entry fails the check without an out-of-range access.
        EXPECT_EQ(m_library.recentKeywords().value(0), QStringLiteral("x"));
        EXPECT_EQ(m_state.toast()->message, QStringLiteral("Datos IPTC guardados en 3 imágenes"));
    }
}

TEST_F(IPTCEditorTest, oneSavedPhotoHasItsListsReplacedAndCodesExpanded)
{
    m_library.setCodeLists({ { QUuid::createUuid(), QStringLiteral("Club"), true,
        { { QUuid::createUuid(), QStringLiteral("7"), QStringLiteral("Ana Pérez (CD)") } } } });
    const auto photo
        = photoWith(QStringLiteral("A.jpg"), record({}, { { "keywords", { "a", "b" } } }));
    IPTCEditor editor(m_library);
    ASSERT_TRUE(loadAndWait(editor, { photo }));
    // Add mode is asked for on purpose: with one photo the save must still replace the list,
    // leaving b and not a, b.
    editor.setListMode(IPTCListMode::add);
    editor.setList(IPTCKey::keywords, { QStringLiteral("b") });
    editor.setText(IPTCKey::caption, QStringLiteral("Gol de #7"));
    ASSERT_TRUE(saveAndWait(editor));
    const IPTCData now = stored(photo);
    EXPECT_EQ(now.listValue(IPTCKey::keywords), QStringList { QStringLiteral("b") });
    EXPECT_EQ(now.textValue(IPTCKey::caption), QStringLiteral("Gol de Ana Pérez (CD)"));
    // The test never sets persons. Expanding #7 in the caption also fills it, with the name but
    // without the "(CD)" that the caption keeps.
    EXPECT_EQ(now.listValue(IPTCKey::persons), QStringList { QStringLiteral("Ana Pérez") });
    // The photo object in memory must show the new caption too, not just the file.
    EXPECT_EQ(photo->meta()->caption, QStringLiteral("Gol de Ana Pérez (CD)"));
    // The library outlives this test, so the code list is emptied to keep later captions from
    // being expanded with it.
    m_library.setCodeLists({});
}

TEST_F(IPTCEditorTest, aSaveWithNothingDirtyRunsTheCompletionAndWritesNothing)
{
    const auto photo = photoWith(QStringLiteral("A.jpg"), record({ { "title", "Uno" } }));
    // A known entry, so that the check at the end can tell an untouched recent list from a
    // rewritten one.
    m_library.setRecentKeywords({ QStringLiteral("antes") });
    IPTCEditor editor(m_library);
    ASSERT_TRUE(loadAndWait(editor, { photo }));
    bool completed = false;
    EXPECT_EQ(editor.save(m_state, [&completed] { completed = true; }),
        IPTCEditor::SaveOutcome::nothingToSave);
    // Checked with no event loop in between: with nothing to save, the completion runs before
    // `save` returns.
    EXPECT_TRUE(completed);
    EXPECT_FALSE(m_state.progress());
    EXPECT_EQ(m_library.recentKeywords(), QStringList { QStringLiteral("antes") });
}

TEST_F(IPTCEditorTest, aSaveRefusedWhileAnotherOperationRunsKeepsTheWindowAndTheEdits)
{
    const auto photo = photoWith(QStringLiteral("A.jpg"), record({ { "title", "Uno" } }));
    IPTCEditor editor(m_library);
    ASSERT_TRUE(loadAndWait(editor, { photo }));
    editor.setText(IPTCKey::title, QStringLiteral("Otro"));
    // Progress in the state is what marks another operation as running, and it is enough to have
    // the save refused.
    m_state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 3 });
    bool closed = false;
    EXPECT_EQ(editor.save(m_state, [&closed] { closed = true; }), IPTCEditor::SaveOutcome::refused);
    // Gives a completion queued for later the chance to run, so the next check also rules out a
    // late one.
    QCoreApplication::processEvents();
    EXPECT_FALSE(closed);
    EXPECT_EQ(editor.dirty(), QSet<IPTCKey> { IPTCKey::title });
    EXPECT_EQ(stored(photo).textValue(IPTCKey::title), QStringLiteral("Uno"));
    EXPECT_EQ(m_state.progress()->title, QStringLiteral("Copiando"));

    m_state.setProgress(std::nullopt);
    // The title is not typed again: the edit kept through the refusal is what this second save
    // writes.
    EXPECT_EQ(editor.save(m_state, [&closed] { closed = true; }), IPTCEditor::SaveOutcome::started);
    ASSERT_TRUE(QTest::qWaitFor([&closed] { return closed; }, 30000));
    EXPECT_EQ(stored(photo).textValue(IPTCKey::title), QStringLiteral("Otro"));
}

struct SplitCase
{
    const char *text;
    // The highest number of cuts, with -1 for no limit: with 1, "a,b,c" gives "a" and "b,c", the
    // rest staying uncut.
    int limit;
    bool dropEmpty;
    QStringList pieces;
};

// Commas and semicolons both separate, and spaces around a piece are kept, as in " b". Empty input
// gives no pieces when empty ones are dropped, and one empty piece otherwise.
TEST(IPTCEditor, splitsTypedListInput)
{
    const QList<SplitCase> cases {
        { "a, b;;c", -1, true, { "a", " b", "c" } },
        { "a, b;;c", -1, false, { "a", " b", "", "c" } },
        { "a,b,c", 1, true, { "a", "b,c" } },
        { "", -1, true, {} },
        { "", -1, false, { "" } },
        { ";a", -1, true, { "a" } },
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitKeywordInput(QString::fromUtf8(c.text), c.limit, c.dropEmpty), c.pieces);
    }
}

} // namespace
