#include "contactsheet/ContactPdf.h"

#include "contactsheet/ContactLayout.h"
#include "contactsheet/ContactSheetTestSupport.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

ContactItem itemOf(const QString &path, int number)
{
    ContactItem item;
    item.url = path;
    item.line1 = QString::number(number);
    item.line2 = QFileInfo(path).fileName();
    return item;
}

QList<ContactItem> itemsOf(const QStringList &paths)
{
    QList<ContactItem> items;
    for (const QString &path : paths)
        items.append(itemOf(path, int(items.size()) + 1));
    return items;
}

QString pdfinfo(const QString &path, const QString &field)
{
    const ToolResult result = runTool(QStringLiteral("pdfinfo"), {path});
    const QRegularExpression line(QStringLiteral("^") + field + QStringLiteral(":\\s*(.*)$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(result.out));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// Widths and heights of the images of the PDF, as pdfimages lists them (masks left out).
QList<QSize> pdfImages(const QString &path)
{
    const ToolResult result = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    QList<QSize> sizes;
    const QStringList lines = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(2)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        if (columns.size() > 4 && columns.at(2) == QLatin1String("image"))
            sizes.append(QSize(columns.at(3).toInt(), columns.at(4).toInt()));
    }
    return sizes;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

bool hasPdfTools()
{
    return hasTool(QStringLiteral("pdfinfo")) && hasTool(QStringLiteral("qpdf"));
}

// A file that takes `limit` bytes and then fails every write, as a full disk does.
class FailingFile final : public QFile
{
public:
    FailingFile(const QString &path, qint64 limit)
        : QFile(path)
        , m_limit(limit)
    {
    }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        if (m_written + length > m_limit)
            return -1;
        m_written += length;
        return QFile::writeData(data, length);
    }

private:
    qint64 m_limit;
    qint64 m_written = 0;
};

} // namespace

TEST(ContactPdf, PagesBoxTitleCreatorAndProgress)
{
    ASSERT_TRUE(hasPdfTools());
    TempDir dir;
    const QString photo = contactJpeg(dir, QStringLiteral("DSC_0001.JPG"));
    QStringList paths;
    for (int i = 0; i < 45; ++i)
        paths.append(photo);
    ContactOptions options;
    options.title = QStringLiteral("Boda de Ana");
    QList<int> reports;
    const QString out = dir.filePath(QStringLiteral("hoja.pdf"));
    const ContactPdfResult result
        = ContactPdf::write(itemsOf(paths), options, out, [&](int n) { reports.append(n); });
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.pages, 2);
    QList<int> expected;
    for (int i = 1; i <= 45; ++i)
        expected.append(i);
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(pdfinfo(out, QStringLiteral("Pages")), QStringLiteral("2"));
    EXPECT_TRUE(pdfinfo(out, QStringLiteral("Page size")).startsWith(QStringLiteral("595.28 x 841.89")));
    EXPECT_EQ(pdfinfo(out, QStringLiteral("Title")), QStringLiteral("Boda de Ana"));
    EXPECT_EQ(pdfinfo(out, QStringLiteral("Creator")), QStringLiteral("Kavlo · Morvek"));
    EXPECT_EQ(pdfinfo(out, QStringLiteral("Encrypted")), QStringLiteral("no"));
    // Only the finished document is left beside the photo.
    EXPECT_EQ(filesIn(dir.path()), QStringList({QStringLiteral("DSC_0001.JPG"), QStringLiteral("hoja.pdf")}));
}

TEST(ContactPdf, EmptySheetHasOnePageAndTheDefaultTitle)
{
    ASSERT_TRUE(hasPdfTools());
    TempDir dir;
    ContactOptions options;
    options.landscape = true;
    options.paper = ContactPaper::letter;
    int reports = 0;
    const QString out = dir.filePath(QStringLiteral("vacia.pdf"));
    ASSERT_TRUE(ContactPdf::write({}, options, out, [&](int) { ++reports; }).ok);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(pdfinfo(out, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_TRUE(pdfinfo(out, QStringLiteral("Page size")).startsWith(QStringLiteral("792 x 612")));
    EXPECT_EQ(pdfinfo(out, QStringLiteral("Title")), QStringLiteral("Hoja de contactos"));
    const ToolResult text = runTool(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
    EXPECT_TRUE(text.out.contains("0 imágenes"));
    EXPECT_TRUE(text.out.contains("Página 1 de 1"));
}

TEST(ContactPdf, ImagesAtPixelSizeAndWarmSecondRun)
{
    ASSERT_TRUE(hasPdfTools());
    TempDir dir;
    QStringList paths;
    for (int i = 1; i <= 4; ++i)
        paths.append(contactJpeg(dir, QStringLiteral("IMG_%1.JPG").arg(i), QSize(1200, 800)));
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high);
        ContactOptions options;
        options.highQuality = high;
        const int px = ContactLayout::make(options, 4).pixelSize(high);
        EXPECT_EQ(px, high ? 433 : 300);
        const QString out = dir.filePath(high ? QStringLiteral("a.pdf") : QStringLiteral("b.pdf"));
        const ContactPdfResult cold = ContactPdf::write(itemsOf(paths), options, out);
        ASSERT_TRUE(cold.ok);
        EXPECT_EQ(cold.px, px);
        EXPECT_EQ(cold.decoded, 4);
        EXPECT_EQ(cold.cached, 0);
        const QList<QSize> sizes = pdfImages(out);
        ASSERT_EQ(sizes.size(), 4);
        for (const QSize &size : sizes)
            EXPECT_EQ(std::max(size.width(), size.height()), px);

        const ContactPdfResult warm = ContactPdf::write(itemsOf(paths), options, out);
        ASSERT_TRUE(warm.ok);
        EXPECT_EQ(warm.decoded, 0);
        EXPECT_EQ(warm.cached, 4);
    }
}

TEST(ContactPdf, RotationComesBeforeTheCrop)
{
    TempDir dir;
    // The top-left quadrant is red; one clockwise turn moves it to the top right.
    ContactItem item = itemOf(contactJpeg(dir, QStringLiteral("r.JPG"), QSize(600, 400)), 1);
    item.rotation = 1;
    item.crop = CropSpec{0.5, 0, 0.5, 1, 0};
    const QImage image = ContactPdf::cellImage(item, 300);
    ASSERT_FALSE(image.isNull());
    EXPECT_NEAR(image.width(), 100, 1);
    EXPECT_NEAR(image.height(), 300, 1);
    const QColor top = image.pixelColor(image.width() / 2, image.height() / 4);
    const QColor bottom = image.pixelColor(image.width() / 2, image.height() * 3 / 4);
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.blue(), 60);
    EXPECT_LT(bottom.red(), 120);
}

TEST(ContactPdf, VanishedFileGetsAPlaceholder)
{
    ASSERT_TRUE(hasPdfTools());
    TempDir dir;
    const QString kept = contactJpeg(dir, QStringLiteral("a.JPG"));
    const QString gone = contactJpeg(dir, QStringLiteral("b.JPG"));
    QFile::remove(gone);
    QList<int> reports;
    const QString out = dir.filePath(QStringLiteral("hoja.pdf"));
    const ContactPdfResult result
        = ContactPdf::write(itemsOf({kept, gone}), ContactOptions(), out,
                            [&](int n) { reports.append(n); });
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(reports, QList<int>({1, 2}));
    EXPECT_EQ(pdfImages(out).size(), 1);
    const ToolResult text = runTool(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
    EXPECT_TRUE(text.out.contains("b.JPG"));
}

TEST(ContactPdf, FailuresLeaveNoFile)
{
    TempDir dir;
    const QString photo = contactJpeg(dir, QStringLiteral("a.JPG"));
    const QString out = dir.filePath(QStringLiteral("hoja.pdf"));
    // An earlier document under that name stays as it was.
    dir.write(QStringLiteral("hoja.pdf"), "earlier");

    ContactPdf::setDeviceFactoryForTesting([](const QString &partPath) {
        auto file = std::make_unique<FailingFile>(partPath, 2000);
        if (!file->open(QIODevice::WriteOnly))
            return std::unique_ptr<QIODevice>();
        return std::unique_ptr<QIODevice>(std::move(file));
    });
    const ContactPdfResult failed = ContactPdf::write(itemsOf({photo}), ContactOptions(), out);
    ContactPdf::setDeviceFactoryForTesting({});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(filesIn(dir.path()), QStringList({QStringLiteral("a.JPG"), QStringLiteral("hoja.pdf")}));
    EXPECT_EQ(dir.read(QStringLiteral("hoja.pdf")), QByteArray("earlier"));

    // A folder that does not exist: nothing is read, nothing is reported.
    int reports = 0;
    EXPECT_FALSE(ContactPdf::write(itemsOf({photo}), ContactOptions(),
                                   dir.filePath(QStringLiteral("missing/hoja.pdf")),
                                   [&](int) { ++reports; })
                     .ok);
    EXPECT_EQ(reports, 0);
}

TEST(ContactPdf, PreventCopyEncryptsWithAFreshOwnerPassword)
{
    ASSERT_TRUE(hasPdfTools());
    TempDir dir;
    const QString photo = contactJpeg(dir, QStringLiteral("a.JPG"));
    ContactOptions options;
    options.preventCopy = true;
    const QString first = dir.filePath(QStringLiteral("1.pdf"));
    const QString second = dir.filePath(QStringLiteral("2.pdf"));
    ASSERT_TRUE(ContactPdf::write(itemsOf({photo}), options, first).ok);
    ASSERT_TRUE(ContactPdf::write(itemsOf({photo}), options, second).ok);
    const ToolResult shown = runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), first});
    const QString text = QString::fromUtf8(shown.out);
    EXPECT_TRUE(text.contains(QStringLiteral("R = 6"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("extract for any purpose: not allowed")));
    EXPECT_TRUE(text.contains(QStringLiteral("print high resolution: allowed")));
    EXPECT_TRUE(text.contains(QStringLiteral("User password = \n")));
    EXPECT_TRUE(pdfinfo(first, QStringLiteral("Encrypted")).contains(QStringLiteral("copy:no")));
    // The owner keys differ: each document has its own password.
    auto ownerKey = [](const QString &path) {
        const ToolResult trailer = runTool(
            QStringLiteral("qpdf"), {QStringLiteral("--show-object=trailer"), path});
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("/Encrypt (\\d+) 0 R")).match(QString::fromUtf8(trailer.out));
        const ToolResult object = runTool(
            QStringLiteral("qpdf"),
            {QStringLiteral("--show-object=") + match.captured(1), QStringLiteral("--password="), path});
        const QRegularExpressionMatch o
            = QRegularExpression(QStringLiteral("/O <([0-9a-f]+)>")).match(QString::fromUtf8(object.out));
        return o.captured(1);
    };
    const QString key1 = ownerKey(first);
    EXPECT_FALSE(key1.isEmpty());
    EXPECT_NE(key1, ownerKey(second));
}
