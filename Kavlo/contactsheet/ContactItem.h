#pragma once

#include "marks/CropSpec.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class Photo;
struct ContactOptions;

// One cell of a contact sheet: the file its image comes from, its caption texts already made,
// its stars, label colour, turn and crop. Made on the main thread from a photo, then handed as a
// plain value to the drawing and to the PDF writer.
struct ContactItem
{
    QString url;
    bool isRaw = false;
    QString line1;
    QString line2;
    int stars = 0;
    // Red, green and blue from 0 to 1; absent without a label.
    std::optional<QList<double>> color;
    int rotation = 0;
    std::optional<CropSpec> crop;
    bool isVideo = false;

    // The preview's key of the cell's turned and cut image: "path|rotation|x|y|w|h|angle".
    QString thumbKey() const;

    // Main thread (they read the photo and the label colours).
    static ContactItem make(int position, const Photo &photo, const ContactOptions &options);
    static QList<ContactItem> makeAll(
        const QList<std::shared_ptr<Photo>> &photos, const ContactOptions &options);
    // A caption line's text: the cell number for "number" (from the file name's last digits,
    // or position + 1), the photo's text of a caption field, or empty.
    static QString captionText(
        const QString &field, const Photo &photo, int position, const ContactOptions &options);
    // Whether the file is a video by its extension, in any letter case.
    static bool isVideoFile(const QString &path);

    friend bool operator==(const ContactItem &, const ContactItem &) = default;
};
