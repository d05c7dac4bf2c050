/*
 * Checks what a contact sheet cell takes from a photo: its number, caption lines, marks, the file
 * it shows and the key of its preview. Photos are made from small files whose content is no real
 * image, so the expected values rest on file names and on marks set by hand. ContactItem::make
 * builds one cell from a position and a photo, makeAll does it for a list, and captionText gives
 * the text of a single field, which the first test compares with the finished cell.
 */
#include "contactsheet/ContactItem.h"

#include "contactsheet/ContactOptions.h"
#include "contactsheet/ContactSheetTestSupport.h"
#include "model/Appearance.h"
#include "model/ThumbField.h"

#include <gtest/gtest.h>

#include <QColor>

TEST(ContactItem, CellNumbersComeFromTheFileName)
{
    struct Case
    {
        QString name;
        bool fileNumbers;
        int position;
        QString number;
    };
    // The digit run nearest the end of the name counts, without leading zeros: IMG_2024_0042 gives
    // 42. Long runs keep their last nine digits. Only the last extension is dropped, so
    // IMG.2024.JPG gives 2024. Without digits, or with file numbers off, the number is the
    // position plus one.
    const QList<Case> cases {
        { QStringLiteral("DSC_0612.NEF"), true, 0, QStringLiteral("612") },
        { QStringLiteral("IMG_2024_0042.JPG"), true, 3, QStringLiteral("42") },
        { QStringLiteral("A1234567890123.JPG"), true, 0, QStringLiteral("567890123") },
        { QStringLiteral("boda.JPG"), true, 6, QStringLiteral("7") },
        { QStringLiteral("0007.JPG"), true, 0, QStringLiteral("7") },
        { QStringLiteral("IMG.2024.JPG"), true, 0, QStringLiteral("2024") },
        { QStringLiteral("DSC_0612.NEF"), false, 0, QStringLiteral("1") },
        { QStringLiteral("DSC_0612.NEF"), false, 4, QStringLiteral("5") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A folder for each case, since several cases use the same file name.
        TempDir dir;
        const auto photo = contactPhoto({ dir.write(c.name, "x") });
        ASSERT_TRUE(photo);
        ContactOptions options;
        options.fileNumbers = c.fileNumbers;
        EXPECT_EQ(ContactItem::captionText(QStringLiteral("number"), *photo, c.position, options),
            c.number);
        // Under the default options the first caption line is the number field, so both ways must
        // agree.
        EXPECT_EQ(ContactItem::make(c.position, *photo, options).line1, c.number);
    }
}

TEST(ContactItem, CaptionFieldsGiveTheirTextOrNothing)
{
    TempDir dir;
    const auto photo = contactPhoto({ dir.write(QStringLiteral("DSC_0001.JPG"), "x") });
    ASSERT_TRUE(photo);
    // The expected star text is taken from ThumbFields, so the test checks that both places agree,
    // not the wording.
    photo->setRating(3);
    const ContactOptions options;
    struct Case
    {
        QString field;
        QString text;
    };
    // Field names are matched exactly: "fileName" gives the name, "FileName" gives nothing. An
    // unknown field gives an empty text, not an error.
    const QList<Case> cases {
        { QStringLiteral("fileName"), QStringLiteral("DSC_0001.JPG") },
        { QStringLiteral("stars"), *ThumbFields::text(ThumbField::stars, *photo) },
        { QStringLiteral("none"), QString() },
        { QStringLiteral("FileName"), QString() },
        { QStringLiteral("nonsense"), QString() },
        { QStringLiteral("caption"), QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        EXPECT_EQ(ContactItem::captionText(c.field, *photo, 0, options), c.text);
    }
}

TEST(ContactItem, TakesTheMarksAndTheFilesOfThePhoto)
{
    TempDir dir;
    const QString raw = dir.write(QStringLiteral("IMG_7.CR3"), "raw");
    const QString jpeg = dir.write(QStringLiteral("IMG_7.JPG"), "jpeg");
    const auto photo = contactPhoto({ raw, jpeg });
    ASSERT_TRUE(photo);
    photo->setRating(4);
    photo->setRotation(1);
    const CropSpec crop { 0.1, 0.2, 0.5, 0.6, 2 };
    photo->setCrop(crop);
    photo->setColorClass(ColorClass::c1);
    const ContactItem item = ContactItem::make(0, *photo, ContactOptions());
    // For a raw and JPEG pair the cell shows the JPEG and is not marked as raw, while its second
    // line still names the raw file.
    EXPECT_EQ(item.url, jpeg);
    EXPECT_FALSE(item.isRaw);
    EXPECT_EQ(item.stars, 4);
    EXPECT_EQ(item.rotation, 1);
    EXPECT_EQ(item.crop, crop);
    EXPECT_EQ(item.line1, QStringLiteral("7"));
    EXPECT_EQ(item.line2, QStringLiteral("IMG_7.CR3"));
    ASSERT_TRUE(item.color);
    ASSERT_EQ(item.color->size(), 3);
    // Compared as RGB fractions from 0 to 1, in the order red, green, blue.
    const QColor label = Appearance::shared().labelColor(1).toRgb();
    EXPECT_DOUBLE_EQ(item.color->at(0), label.redF());
    EXPECT_DOUBLE_EQ(item.color->at(1), label.greenF());
    EXPECT_DOUBLE_EQ(item.color->at(2), label.blueF());
    // The key joins path, rotation, the crop's x, y, width and height, and its angle. Whatever
    // changes the picture has to be in it, or a stale preview would be shown.
    EXPECT_EQ(item.thumbKey(), jpeg + QStringLiteral("|1|0.1|0.2|0.5|0.6|2"));

    photo->setColorClass(ColorClass::none);
    photo->setCrop(std::nullopt);
    const ContactItem plain = ContactItem::make(0, *photo, ContactOptions());
    EXPECT_FALSE(plain.color);
    // Without a crop the key holds the whole frame, 0|0|1|1 with angle 0; the rotation of 1 stays.
    EXPECT_EQ(plain.thumbKey(), jpeg + QStringLiteral("|1|0|0|1|1|0"));

    // A cut that differs in any one value is another picture, so another preview entry.
    const CropSpec others[] = {
        { 0.2, 0.2, 0.5, 0.6, 2 },
        { 0.1, 0.3, 0.5, 0.6, 2 },
        { 0.1, 0.2, 0.4, 0.6, 2 },
        { 0.1, 0.2, 0.5, 0.5, 2 },
        { 0.1, 0.2, 0.5, 0.6, 3 },
    };
    // Each of these crops differs from the first in exactly one of the five values, so leaving any
    // one out of the key fails here.
    for (const CropSpec &other : others) {
        photo->setCrop(other);
        EXPECT_NE(ContactItem::make(0, *photo, ContactOptions()).thumbKey(), item.thumbKey())
            << other.x << " " << other.y << " " << other.w << " " << other.h << " " << other.angle;
    }
}

TEST(ContactItem, VideoIsToldByExtensionInAnyCase)
{
    struct Case
    {
        QString name;
        bool video;
    };
    // The last case has "mov" as its base name, so looking for the letters anywhere in the name
    // would fail.
    const QList<Case> cases {
        { QStringLiteral("CLIP.MOV"), true },
        { QStringLiteral("clip.mp4"), true },
        { QStringLiteral("a.M2TS"), true },
        { QStringLiteral("a.JPG"), false },
        { QStringLiteral("mov.jpg"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TempDir dir;
        const auto photo = contactPhoto({ dir.write(c.name, "x") });
        ASSERT_TRUE(photo);
        EXPECT_EQ(ContactItem::make(0, *photo, ContactOptions()).isVideo, c.video);
        EXPECT_EQ(ContactItem::isVideoFile(c.name), c.video);
    }
}

TEST(ContactItem, MakeAllNumbersInSheetOrder)
{
    TempDir dir;
    QList<std::shared_ptr<Photo>> photos;
    // The names are out of alphabetical order, so the numbers 1 and 2 show that the list's order
    // is kept.
    for (const char *name : { "z.JPG", "a.JPG", "DSC_0009.JPG" })
        photos.append(contactPhoto({ dir.write(QString::fromLatin1(name), "x") }));
    ContactOptions options;
    const QList<ContactItem> items = ContactItem::makeAll(photos, options);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0).line1, QStringLiteral("1"));
    EXPECT_EQ(items.at(1).line1, QStringLiteral("2"));
    // The third photo brings its own number, 9; with file numbers off it takes its position, 3.
    EXPECT_EQ(items.at(2).line1, QStringLiteral("9"));
    options.fileNumbers = false;
    EXPECT_EQ(ContactItem::makeAll(photos, options).at(2).line1, QStringLiteral("3"));
}
