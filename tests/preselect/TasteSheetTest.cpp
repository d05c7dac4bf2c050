// The taste window offscreen: the best group, the texts and enabled states it shows for the
// store and the folder, and its actions on the best group.

#include "PreselectTestSupport.h"

#include "model/PhotoFilter.h"
#include "platform/colors/SystemColors.h"
#include "preselect/TasteCenter.h"
#include "preselect/TasteStore.h"
#include "preselect/ui/TasteSheet.h"
#include "views/common/ControlColors.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <vector>

using PreselectTest::at;
using PreselectTest::shot;

namespace {

// Members are built in this order and destroyed in reverse. The sheet, which uses the state,
// dialog and center, therefore goes first while they still exist. It stays null until open() is
// called, so find() and text() must not be used before that.
struct TasteSheetFixture
{
    PreselectTest::StateFixture fixture;
    AppState &state = fixture.state;
    TempDir storeDir;
    TasteStore store { storeDir.path() };
    TasteCenter center { store };
    QDialog dialog;
    std::unique_ptr<TasteSheet> sheet;

    // Puts the named files into the folder, in the order given, and returns the same photo
    // objects. A test can then change a rating, colour or score on them and expect the sheet to
    // follow.
    AppState::PhotoList photos(const QStringList &names)
    {
        AppState::PhotoList list;
        // The position in the list also sets the time, at(0), at(1) and so on, so name order and
        // time order agree.
        for (const QString &name : names)
            list.append(shot(name, at(list.size())));
        fixture.show(list);
        return list;
    }

    // The new sheet is built before the old one is destroyed. Pointers that find() returned for
    // the old sheet dangle after a second call, so widgets have to be looked up again.
    TasteSheet &open()
    {
        sheet = std::make_unique<TasteSheet>(state, dialog, center);
        return *sheet;
    }

    // Searches the sheet's descendants by object name and type, and returns null if no widget has
    // both.
    template<typename T> T *find(const QString &name) const { return sheet->findChild<T *>(name); }

    // Tries a label first and then a button. The second lookup is not checked, so a name that
    // belongs to neither dereferences null and ends the run.
    QString text(const QString &name) const
    {
        if (auto *label = find<QLabel>(name))
            return label->text();
        return find<QAbstractButton>(name)->text();
    }

    // Lets the queued rebuild run.
    void settle()
    {
        // Delivers what is already posted, then lets the event loop handle what else is pending.
        // Checks on texts that depend on a queued rebuild must come after this.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Fills the store directly, without learning from the folder. The first samples are the picked
    // ones: with 45 and 75, numbers 0 to 44 are picked and 45 to 119 are not. The keys restart at
    // 0 on each call, so a second call on the same store would meet the same keys.
    void addSamples(int picked, int unpicked)
    {
        QList<TasteStore::Entry> entries;
        for (int i = 0; i < picked + unpicked; ++i)
            entries.append({ QStringLiteral("/s/%1.jpg").arg(i), i < picked, { float(i) } });
        store.add(entries);
    }
};

// The smallest model of consistent shape, with one weight, one mean and one deviation. Only the
// accuracy varies, and nullopt means it was never measured.
TasteModel modelWith(std::optional<double> accuracy)
{
    TasteModel model;
    model.w = { 1 };
    model.mean = { 0 };
    model.std = { 1 };
    model.samples = 40;
    model.picked = 20;
    model.accuracy = accuracy;
    model.date = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return model;
}

// Names the photos by their position, s0.jpg, s1.jpg and so on, so an expected list of names tells
// which scores were taken and in what order.
TasteSheet::PhotoList scoredPhotos(const QList<int> &scores)
{
    TasteSheet::PhotoList list;
    for (qsizetype i = 0; i < scores.size(); ++i) {
        std::shared_ptr<Photo> photo = shot(QStringLiteral("s%1.jpg").arg(i), at(double(i)));
        photo->setTasteScore(scores[i]);
        list.append(photo);
    }
    return list;
}

QStringList names(const TasteSheet::PhotoList &photos)
{
    return PreselectTest::namesOf(photos);
}

} // namespace

TEST(TasteSheet, TopPhotos)
{
    struct Case
    {
        const char *title;
        QList<int> scores;
        // A share of the number of photos. It may exceed 100: two photos at 400 % would give 8,
        // and the group stops at the 2 there are.
        qint64 percent;
        QStringList best;
    };
    // The scores rise with the position, so the best group has to come out in the reverse of the
    // folder's order.
    QList<int> fortyFive;
    for (int i = 0; i < 45; ++i)
        fortyFive.append(i);
    // The parentheses matter: this makes 25 elements of value 50, whereas braces would make a list
    // of the two numbers 25 and 50.
    QList<int> twentyFive(25, 50);
    // The size is the rounded share, but at least one if there is a photo: 3 at 10 % is 0.3, which
    // rounds to 0 and is raised to 1. The expected names run from the highest score down.
    const std::vector<Case> cases = {
        { "3 at 10 %: at least one", { 10, 90, 50 }, 10, { "s1.jpg" } },
        { "3 at 50 %: 1.5 rounds to 2", { 10, 90, 50 }, 50, { "s1.jpg", "s2.jpg" } },
        { "45 at 20 %: 9", fortyFive, 20,
            { "s44.jpg", "s43.jpg", "s42.jpg", "s41.jpg", "s40.jpg", "s39.jpg", "s38.jpg",
                "s37.jpg", "s36.jpg" } },
        { "25 at 10 %: 2.5 rounds to 3; equal scores keep their order", twentyFive, 10,
            { "s0.jpg", "s1.jpg", "s2.jpg" } },
        { "more than all: all", { 5, 6 }, 400, { "s1.jpg", "s0.jpg" } },
        { "none", {}, 20, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(names(TasteSheet::topPhotos(scoredPhotos(c.scores), c.percent)), c.best);
    }
}

TEST(TasteSheet, AnEmptyFolderAndAnEmptyStore)
{
    TasteSheetFixture t;
    t.photos({});
    t.open();
    EXPECT_EQ(t.sheet->size(), QSize(720, 760));
    // The header's help button stands centred beside the titles.
    t.sheet->show();
    const int offCentre = PreselectTest::helpButtonOffCentre(*t.sheet);
    EXPECT_GE(offCentre, 0);
    EXPECT_LE(offCentre, 1);
    EXPECT_EQ(t.text("learn"), QStringLiteral("Aprender de esta carpeta (0 elegidas de 0)"));
    EXPECT_FALSE(t.find<QPushButton>("learn")->isEnabled());
    EXPECT_EQ(t.text("score"), QStringLiteral("Puntuar las 0 imágenes"));
    EXPECT_FALSE(t.find<QPushButton>("score")->isEnabled());
    EXPECT_FALSE(t.find<QPushButton>("forget")->isEnabled());
    EXPECT_FALSE(t.find<QLabel>("emptyStore")->isHidden());
    EXPECT_TRUE(t.find<QLabel>("needs")->isHidden());
    // isHidden() tells a widget's own state and not its parent's. A button in a hidden row may not
    // count as hidden itself, so the row is asked too.
    EXPECT_TRUE(t.find<QPushButton>("selectBest")->isHidden()
        || t.find<QPushButton>("selectBest")->parentWidget()->isHidden());
    EXPECT_TRUE(t.find<QLabel>("tasteMessage")->text().isEmpty());

    // Videos only: the folder has photos, so learning may be asked; the run refuses.
    t.photos({ "a.mov", "b.mp4" });
    t.settle();
    EXPECT_EQ(t.text("learn"), QStringLiteral("Aprender de esta carpeta (0 elegidas de 0)"));
    EXPECT_TRUE(t.find<QPushButton>("learn")->isEnabled());
    t.find<QPushButton>("learn")->click();
    t.settle();
    EXPECT_EQ(t.text("tasteMessage"),
        QStringLiteral("Para aprender de una carpeta hacen falta al menos 5 imágenes "
                       "elegidas y 5 sin elegir (aquí hay 0 y 0)."));
    EXPECT_FALSE(t.find<QPushButton>("score")->isEnabled());

    // One image is counted as every count is.
    t.photos({ "a.jpg" });
    t.settle();
    EXPECT_EQ(t.text("score"), QStringLiteral("Puntuar 1 imagen"));
}

TEST(TasteSheet, SamplesModelAndAccuracy)
{
    TasteSheetFixture t;
    t.photos({ "a.jpg", "b.jpg", "c.mov" });
    t.addSamples(45, 75);
    t.open();
    EXPECT_EQ(t.text("seen"), QStringLiteral("120 (45 elegidas)"));
    EXPECT_TRUE(t.find<QLabel>("emptyStore")->isHidden());
    // The 45 and 75 samples are already above the 15 that the text names. What keeps the warning
    // up and scoring disabled here is the lack of a model, and both change below once one is set.
    EXPECT_FALSE(t.find<QLabel>("needs")->isHidden());
    EXPECT_EQ(t.text("needs"),
        QStringLiteral("Necesita al menos 15 elegidas y 15 sin elegir para "
                       "empezar a puntuar."));
    // The desktop's warning orange, as every window draws it.
    EXPECT_EQ(
        t.find<QLabel>("needs")->palette().color(QPalette::WindowText), SystemColors::orange());
    EXPECT_FALSE(t.find<QPushButton>("score")->isEnabled());
    EXPECT_TRUE(t.find<QPushButton>("forget")->isEnabled());

    struct Case
    {
        std::optional<double> accuracy;
        QString text;
        bool green;
    };
    // The text is rounded but the colour is decided by the unrounded accuracy, with 0.7 included.
    // So 0.7 and 0.698 both read "70 %", yet only the first is green.
    for (const Case &c : { Case { std::nullopt, "aún sin medir", false },
             Case { 0.82, "82 %", true }, Case { 0.7, "70 %", true }, Case { 0.698, "70 %", false },
             Case { 0.5, "50 %", false } }) {
        SCOPED_TRACE(c.text.toStdString());
        t.store.setModel(modelWith(c.accuracy));
        // A fresh sheet reads the new model while it is built, so no settle() is needed before the
        // checks.
        t.open();
        EXPECT_TRUE(t.find<QLabel>("needs")->isHidden());
        EXPECT_EQ(t.text("accuracy"), c.text);
        const QColor colour = t.find<QLabel>("accuracy")->palette().color(QPalette::WindowText);
        EXPECT_EQ(colour, c.green ? SystemColors::green() : secondaryTextColor());
        // Two and not three, because c.mov is a video and is not scored.
        EXPECT_EQ(t.text("score"), QStringLiteral("Puntuar las 2 imágenes"));
        EXPECT_TRUE(t.find<QPushButton>("score")->isEnabled());
    }

    // Forgetting empties the window through the revision.
    t.center.forget();
    t.settle();
    EXPECT_FALSE(t.find<QLabel>("emptyStore")->isHidden());
    EXPECT_EQ(t.text("tasteMessage"), QStringLiteral("Kavlo ha olvidado todo lo aprendido."));
    EXPECT_FALSE(t.find<QPushButton>("forget")->isEnabled());
}

// "Puntuar las N imágenes" is the scoring section's prominent button: drawn unlike a plain button
// of the same words and size, yet Return does not press it.
TEST(TasteSheet, TheScoreButtonIsProminent)
{
    TasteSheetFixture t;
    t.photos({ "a.jpg", "b.jpg" });
    t.store.setModel(modelWith(0.8));
    t.open();
    auto *score = t.find<QPushButton>("score");
    ASSERT_TRUE(score->isEnabled());
    EXPECT_FALSE(score->isDefault());
    EXPECT_FALSE(score->autoDefault());
    // Without this, a focus frame on one of the two buttons could make the images differ and the
    // comparison would pass for the wrong reason.
    score->setFocusPolicy(Qt::NoFocus);
    // Shares the score button's parent, so it inherits the same palette and font and is drawn in
    // the same surroundings. The parent also owns and deletes it.
    auto *plain = new QPushButton(score->text(), score->parentWidget());
    plain->setAutoDefault(false);
    plain->setFocusPolicy(Qt::NoFocus);
    // Images of different sizes are never equal, so both buttons get the same size and only the
    // drawing is left to differ.
    plain->setFixedSize(score->sizeHint());
    score->setFixedSize(score->sizeHint());
    EXPECT_NE(plain->grab().toImage(), score->grab().toImage());
    // The window's plain buttons stay plain: the learn button looks like any other.
    auto *learn = t.find<QPushButton>("learn");
    auto *plainLearn = new QPushButton(learn->text(), learn->parentWidget());
    plainLearn->setAutoDefault(false);
    // Both buttons get the same focus policy and the learn button's size, because this time the
    // images must be equal pixel by pixel.
    for (QPushButton *button : { learn, plainLearn }) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(learn->sizeHint());
    }
    EXPECT_EQ(plainLearn->grab().toImage(), learn->grab().toImage());
}

TEST(TasteSheet, TheRuleDecidesTheFolderCount)
{
    TasteSheetFixture t;
    const AppState::PhotoList photos = t.photos({ "a.jpg", "b.jpg", "c.jpg", "d.jpg" });
    // The marks are a with 3 stars, b with 1 star, c with a colour and d with none. The first rule
    // counts stars and colours alike, which gives 3 of 4.
    photos[0]->setRating(3);
    photos[1]->setRating(1);
    photos[2]->setColorClass(ColorClass::c5);
    t.open();
    EXPECT_EQ(t.text("learn"), QStringLiteral("Aprender de esta carpeta (3 elegidas de 4)"));
    EXPECT_TRUE(t.find<QSpinBox>("taste.minStars")->parentWidget()->isHidden());

    auto *rule = t.find<QComboBox>("taste.rule");
    // Setting the index from code does not emit activated(), which Qt reserves for a choice made
    // by the user. The test therefore emits it by hand, here and for the colour box.
    rule->setCurrentIndex(1);
    Q_EMIT rule->activated(1);
    t.settle();
    EXPECT_FALSE(t.find<QSpinBox>("taste.minStars")->parentWidget()->isHidden());
    EXPECT_EQ(t.text("starsLabel"), QStringLiteral("Con 1 o más estrellas"));
    EXPECT_EQ(t.text("learn"), QStringLiteral("Aprender de esta carpeta (2 elegidas de 4)"));
    // Two steps lead from 1 to 3 stars, which drops b and leaves only a. The new value must also
    // reach the preferences.
    t.find<QSpinBox>("taste.minStars")->stepUp();
    t.find<QSpinBox>("taste.minStars")->stepUp();
    t.settle();
    EXPECT_EQ(t.fixture.preferences.integer(QStringLiteral("taste.minStars")), 3);
    EXPECT_EQ(t.text("starsLabel"), QStringLiteral("Con 3 o más estrellas"));
    EXPECT_EQ(t.text("learn"), QStringLiteral("Aprender de esta carpeta (1 elegida de 4)"));

    rule->setCurrentIndex(2);
    Q_EMIT rule->activated(2);
    t.settle();
    EXPECT_TRUE(t.find<QSpinBox>("taste.minStars")->parentWidget()->isHidden());
    EXPECT_EQ(t.text("learn"), QStringLiteral("Aprender de esta carpeta (0 elegidas de 4)"));
    auto *color = t.find<QComboBox>("taste.color");
    // Index 4 is the entry for c5. Photo c has that colour, so the count goes from 0 to 1 picked.
    color->setCurrentIndex(4);
    Q_EMIT color->activated(4);
    t.settle();
    EXPECT_EQ(t.text("learn"), QStringLiteral("Aprender de esta carpeta (1 elegida de 4)"));

    // Marks changed elsewhere show at once.
    photos[3]->setColorClass(ColorClass::c5);
    t.settle();
    EXPECT_EQ(t.text("learn"), QStringLiteral("Aprender de esta carpeta (2 elegidas de 4)"));
}

TEST(TasteSheet, ActionsOnTheBestGroup)
{
    TasteSheetFixture t;
    const AppState::PhotoList photos = t.photos({ "a.jpg", "b.jpg", "c.jpg", "d.jpg" });
    t.store.setModel(modelWith(0.8));
    t.open();
    // No photo has a score yet, so there is no best group and the whole row with its actions stays
    // hidden.
    EXPECT_TRUE(t.find<QPushButton>("selectBest")->parentWidget()->isHidden());
    const QList<int> scores = { 40, 90, 10, 70 };
    for (int i = 0; i < 4; ++i)
        photos[i]->setTasteScore(scores[i]);
    t.settle();
    EXPECT_FALSE(t.find<QPushButton>("selectBest")->parentWidget()->isHidden());
    EXPECT_EQ(t.text("score"), QStringLiteral("Volver a puntuar"));

    // The best 50 %: b and d. b is hidden by the filter: selected, but not made current.
    t.fixture.preferences.setValue(QStringLiteral("taste.topPercent"), 50);
    t.state.setVisible({ photos[0], photos[2], photos[3] });
    t.state.setCurrentIndex(0);
    // open() returns at once, unlike exec(), so the test can go on and press buttons. The dialog
    // has to be visible first, or its closing could not be observed.
    t.dialog.open();
    t.find<QPushButton>("selectBest")->click();
    EXPECT_EQ(t.state.selection(), QSet<QUuid>({ photos[1]->id(), photos[3]->id() }));
    // Index 0 is photo a, which is outside the best group. The selection changes without moving
    // the current photo, not even to d, which is visible at index 2.
    EXPECT_EQ(t.state.currentIndex(), 0);
    EXPECT_FALSE(t.dialog.isVisible());

    // The colour lands on the next turn of the event loop, after the sheet has closed; a second
    // press leaves it on.
    t.fixture.preferences.setValue(QStringLiteral("taste.markColor"), 5);
    for (int press = 0; press < 2; ++press) {
        t.dialog.open();
        t.find<QPushButton>("colorBest")->click();
        EXPECT_FALSE(t.dialog.isVisible());
        EXPECT_EQ(photos[1]->colorClass(), press == 0 ? ColorClass::none : ColorClass::c5);
        t.settle();
        EXPECT_EQ(photos[1]->colorClass(), ColorClass::c5);
        EXPECT_EQ(photos[3]->colorClass(), ColorClass::c5);
        EXPECT_EQ(photos[0]->colorClass(), ColorClass::none);
    }

    // A stored colour outside 0 to 8 does nothing and keeps the sheet open.
    t.fixture.preferences.setValue(QStringLiteral("taste.markColor"), 12);
    t.dialog.open();
    t.find<QPushButton>("colorBest")->click();
    EXPECT_TRUE(t.dialog.isVisible());

    // The dialog is still open from the refused colour. Sorting by taste must be descending, so
    // that the best photos come first.
    t.find<QPushButton>("sortBest")->click();
    EXPECT_EQ(t.state.sortKey(), SortKey::taste);
    EXPECT_FALSE(t.state.sortAscending());
    EXPECT_FALSE(t.dialog.isVisible());
}

TEST(TasteSheet, ForgettingAsksFirst)
{
    TasteSheetFixture t;
    t.photos({ "a.jpg" });
    t.addSamples(3, 4);
    t.open();
    t.find<QPushButton>("forget")->click();
    // The click has already returned although the question is still open, so the box does not
    // block. It is found as a child of the sheet.
    auto *dialog = t.sheet->findChild<QMessageBox *>(QStringLiteral("forgetDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(
        dialog->text(), QStringLiteral("¿Olvidar todo lo que Kavlo ha aprendido de tu gusto?"));
    EXPECT_EQ(dialog->informativeText(),
        QStringLiteral("Tendrá que volver a aprender de tus carpetas. Tus imágenes y sus "
                       "marcas no cambian."));
    // Cancelling keeps everything.
    dialog->reject();
    EXPECT_EQ(t.store.counts().first, 7);

    t.find<QPushButton>("forget")->click();
    QMessageBox *again = nullptr;
    // The cancelled box may still be a child of the sheet under the same name, so the one that is
    // visible is the new one.
    for (QMessageBox *box : t.sheet->findChildren<QMessageBox *>(QStringLiteral("forgetDialog"))) {
        if (box->isVisible())
            again = box;
    }
    ASSERT_TRUE(again);
    again->findChild<QPushButton *>(QStringLiteral("confirmForget"))->click();
    t.settle();
    EXPECT_EQ(t.store.counts().first, 0);
    EXPECT_EQ(t.text("tasteMessage"), QStringLiteral("Kavlo ha olvidado todo lo aprendido."));
    EXPECT_FALSE(t.find<QLabel>("emptyStore")->isHidden());
}

// A stored star count outside the stepper's range shows as the nearest count the stepper offers,
// and the stepper's label names that count rather than the stored one.
TEST(TasteSheet, StarsLabelFollowsTheShownCount)
{
    const struct
    {
        qint64 stored;
        int shown;
        const char *label;
    } cases[] = {
        { 0, 1, "Con 1 o más estrellas" },
        { -3, 1, "Con 1 o más estrellas" },
        { 4, 4, "Con 4 o más estrellas" },
        { 9, 5, "Con 5 o más estrellas" },
    };
    for (const auto &c : cases) {
        // A new fixture for each case keeps the preferences of one case from reaching the next.
        TasteSheetFixture t;
        t.photos({ "a.jpg" });
        // Both preferences are set before open(), so the sheet meets the odd value while it is
        // being built.
        t.fixture.preferences.setValue(QStringLiteral("taste.rule"), QStringLiteral("stars"));
        t.fixture.preferences.setValue(QStringLiteral("taste.minStars"), c.stored);
        t.open();
        EXPECT_EQ(t.find<QSpinBox>("taste.minStars")->value(), c.shown) << c.stored;
        EXPECT_EQ(t.text("starsLabel"), QString::fromUtf8(c.label)) << c.stored;
        // Showing the nearest count must not write it back: after opening with 9 stored, the
        // stepper shows 5 and the preference still holds 9.
        EXPECT_EQ(t.fixture.preferences.integer(QStringLiteral("taste.minStars")), c.stored);
    }
}

// The count of picked samples agrees with its noun, as the learn button's count does.
TEST(TasteSheet, SeenSamplesAreCounted)
{
    // The noun follows the number of picked samples and not the total: 4 samples with 1 picked
    // take the singular, while 0 takes the plural.
    const struct
    {
        int picked;
        int unpicked;
        const char *seen;
    } cases[] = {
        { 45, 75, "120 (45 elegidas)" },
        { 1, 3, "4 (1 elegida)" },
        { 0, 2, "2 (0 elegidas)" },
    };
    for (const auto &c : cases) {
        TasteSheetFixture t;
        t.photos({ "a.jpg" });
        t.addSamples(c.picked, c.unpicked);
        t.open();
        EXPECT_EQ(t.text("seen"), QString::fromUtf8(c.seen)) << c.seen;
    }
}
