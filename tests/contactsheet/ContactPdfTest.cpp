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
#include <QMap>
#include <QRegularExpression>

#include <chrono>
#include <condition_variable>
#include <mutex>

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
    const ToolResult result = runTool(QStringLiteral("pdfinfo"), { path });
    const QRegularExpression line(QStringLiteral("^") + field + QStringLiteral(":\\s*(.*)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(result.out));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// Widths and heights of the images of the PDF, as pdfimages lists them (masks left out).
QList<QSize> pdfImageSizes(const QString &path)
{
    const ToolResult result
        = runTool(QStringLiteral("pdfimages"), { QStringLiteral("-list"), path });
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
    { }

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
    EXPECT_TRUE(
        pdfinfo(out, QStringLiteral("Page size")).startsWith(QStringLiteral("595.28 x 841.89")));
    EXPECT_EQ(pdfinfo(out, QStringLiteral("Title")), QStringLiteral("Boda de Ana"));
    EXPECT_EQ(pdfinfo(out, QStringLiteral("Creator")), QStringLiteral("Kavlo · Morvek"));
    EXPECT_EQ(pdfinfo(out, QStringLiteral("Encrypted")), QStringLiteral("no"));
    // Only the finished document is left beside the photo.
    EXPECT_EQ(filesIn(dir.path()),
        QStringList({ QStringLiteral("DSC_0001.JPG"), QStringLiteral("hoja.pdf") }));
}

// Progress follows the cells as they are decoded: when the last cell of a page is about to be
// made, every item before it on the sheet has already been counted.
TEST(ContactPdf, ProgressAdvancesWithinAPage)
{
    ASSERT_TRUE(hasPdfTools());
    TempDir dir;
    const QString photo = contactJpeg(dir, QStringLiteral("DSC_0001.JPG"));
    QStringList paths;
    for (int i = 0; i < 45; ++i)
        paths.append(photo);
    std::mutex lock;
    std::condition_variable reported;
    QList<int> reports;
    // For the last cell of each page: how many items had been counted when it was started.
    QMap<int, qsizetype> countedBefore;
    ContactPdf::setCellHookForTesting([&](int index) {
        if (index != 29 && index != 44)
            return;
        std::unique_lock guard(lock);
        reported.wait_for(guard, std::chrono::seconds(60), [&] { return reports.size() >= index; });
        countedBefore.insert(index, reports.size());
    });
    const ContactPdfResult result = ContactPdf::write(
        itemsOf(paths), ContactOptions(), dir.filePath(QStringLiteral("h.pdf")), [&](int n) {
            {
                std::lock_guard guard(lock);
                reports.append(n);
            }
            reported.notify_all();
        });
    ContactPdf::setCellHookForTesting({});
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.pages, 2);
    EXPECT_EQ(countedBefore.value(29, -1), 29);
    EXPECT_EQ(countedBefore.value(44, -1), 44);
    QList<int> expected;
    for (int i = 1; i <= 45; ++i)
        expected.append(i);
    EXPECT_EQ(reports, expected);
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
    const ToolResult text = runTool(QStringLiteral("pdftotext"), { out, QStringLiteral("-") });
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
    for (const bool high : { false, true }) {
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
        const QList<QSize> sizes = pdfImageSizes(out);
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
    item.crop = CropSpec { 0.5, 0, 0.5, 1, 0 };
    const QImage image = ContactPdf::cellImage(item, cellOfPx(300));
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
    const ContactPdfResult result = ContactPdf::write(
        itemsOf({ kept, gone }), ContactOptions(), out, [&](int n) { reports.append(n); });
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(reports, QList<int>({ 1, 2 }));
    EXPECT_EQ(pdfImageSizes(out).size(), 1);
    const ToolResult text = runTool(QStringLiteral("pdftotext"), { out, QStringLiteral("-") });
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
    const ContactPdfResult failed = ContactPdf::write(itemsOf({ photo }), ContactOptions(), out);
    ContactPdf::setDeviceFactoryForTesting({});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(
        filesIn(dir.path()), QStringList({ QStringLiteral("a.JPG"), QStringLiteral("hoja.pdf") }));
    EXPECT_EQ(dir.read(QStringLiteral("hoja.pdf")), QByteArray("earlier"));

    // A folder that does not exist: nothing is read, nothing is reported.
    int reports = 0;
    EXPECT_FALSE(ContactPdf::write(itemsOf({ photo }), ContactOptions(),
        dir.filePath(QStringLiteral("missing/hoja.pdf")), [&](int) {
            ++reports;
        }).ok);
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
    ASSERT_TRUE(ContactPdf::write(itemsOf({ photo }), options, first).ok);
    ASSERT_TRUE(ContactPdf::write(itemsOf({ photo }), options, second).ok);
    const ToolResult shown
        = runTool(QStringLiteral("qpdf"), { QStringLiteral("--show-encryption"), first });
    const QString text = QString::fromUtf8(shown.out);
    EXPECT_TRUE(text.contains(QStringLiteral("R = 6"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("extract for any purpose: not allowed")));
    EXPECT_TRUE(text.contains(QStringLiteral("print high resolution: allowed")));
    EXPECT_TRUE(text.contains(QStringLiteral("User password = \n")));
    EXPECT_TRUE(pdfinfo(first, QStringLiteral("Encrypted")).contains(QStringLiteral("copy:no")));
    // The owner keys differ: each document has its own password.
    auto ownerKey = [](const QString &path) {
        const ToolResult trailer
            = runTool(QStringLiteral("qpdf"), { QStringLiteral("--show-object=trailer"), path });
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("/Encrypt (\\d+) 0 R"))
                  .match(QString::fromUtf8(trailer.out));
        const ToolResult object = runTool(QStringLiteral("qpdf"),
            { QStringLiteral("--show-object=") + match.captured(1), QStringLiteral("--password="),
                path });
        const QRegularExpressionMatch o = QRegularExpression(QStringLiteral("/O <([0-9a-f]+)>"))
                                              .match(QString::fromUtf8(object.out));
        return o.captured(1);
    };
    const QString key1 = ownerKey(first);
    EXPECT_FALSE(key1.isEmpty());
    EXPECT_NE(key1, ownerKey(second));
}

TEST(ContactPdf, ProbeMakesTheSheetOfAFolderAndItsPreview)
{
    ASSERT_TRUE(hasPdfTools());
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Boda"));
    for (int number = 612; number <= 618; ++number)
        ASSERT_FALSE(contactJpeg(dir, QStringLiteral("Boda/DSC_0%1.JPG").arg(number)).isEmpty());
    const QString config = dir.mkdir(QStringLiteral("config"));
    const QStringList environment { QStringLiteral("XDG_CONFIG_HOME=") + config };
    const QString out = dir.filePath(QStringLiteral("hoja.pdf"));
    const ToolResult result
        = runProbe({ QStringLiteral("contactsheet"), folder, QStringLiteral("-o"), out,
                       QStringLiteral("--set"), QStringLiteral("columns=3"),
                       QStringLiteral("--set"), QStringLiteral("rows=2") },
            environment);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject object = QJsonDocument::fromJson(result.out).object();
    EXPECT_TRUE(object.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(object.value(QStringLiteral("items")).toInt(), 7);
    EXPECT_EQ(object.value(QStringLiteral("pages")).toInt(), 2);
    EXPECT_EQ(object.value(QStringLiteral("px")).toInt(), 470);
    EXPECT_EQ(object.value(QStringLiteral("decoded")).toInt(), 7);
    EXPECT_EQ(object.value(QStringLiteral("toast"))
                  .toObject()
                  .value(QStringLiteral("message"))
                  .toString(),
        QStringLiteral("Hoja de contactos guardada: hoja.pdf"));
    EXPECT_EQ(pdfinfo(out, QStringLiteral("Title")), QStringLiteral("Boda"));

    // Cell numbers in reading order, the page number at the bottom.
    const ToolResult bbox = runTool(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
            QStringLiteral("1"), out, QStringLiteral("-") });
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                       "yMax=\"[0-9.]+\">([^<]*)</word>"));
    QStringList numbers;
    double pageWordY = 0;
    QString previous;
    auto it = word.globalMatch(QString::fromUtf8(bbox.out));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString text = match.captured(3);
        if (QRegularExpression(QStringLiteral("^6[0-9][0-9]$")).match(text).hasMatch())
            numbers.append(text);
        if (previous == QStringLiteral("Página"))
            pageWordY = match.captured(2).toDouble();
        previous = text;
    }
    EXPECT_EQ(numbers,
        QStringList({ QStringLiteral("612"), QStringLiteral("613"), QStringLiteral("614"),
            QStringLiteral("615"), QStringLiteral("616"), QStringLiteral("617") }));
    EXPECT_GT(pageWordY, 800);

    // The options were stored as the run used them, the folder's name as the title.
    const ToolResult stored = runProbe({ QStringLiteral("contactoptions") }, environment);
    const QJsonObject options = QJsonDocument::fromJson(stored.out).object();
    EXPECT_EQ(options.value(QStringLiteral("columns")).toInt(), 3);
    EXPECT_EQ(options.value(QStringLiteral("title")).toString(), QStringLiteral("Boda"));

    // Two selected photos make a sheet of their own; the second run reads the disk cache.
    const ToolResult selected
        = runProbe({ QStringLiteral("contactsheet"), folder, QStringLiteral("-o"), out,
                       QStringLiteral("--select"), QStringLiteral("DSC_0612.JPG,DSC_0614.JPG") },
            environment);
    const QJsonObject selectedObject = QJsonDocument::fromJson(selected.out).object();
    EXPECT_EQ(selectedObject.value(QStringLiteral("items")).toInt(), 2);
    EXPECT_EQ(selectedObject.value(QStringLiteral("cached")).toInt(), 2);
    EXPECT_EQ(selectedObject.value(QStringLiteral("decoded")).toInt(), 0);

    const QString png = dir.filePath(QStringLiteral("page.png"));
    const ToolResult preview
        = runProbe({ QStringLiteral("contactpreview"), folder, QStringLiteral("--page"),
                       QStringLiteral("2"), QStringLiteral("-o"), png },
            environment);
    ASSERT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    const QJsonObject page = QJsonDocument::fromJson(preview.out).object();
    EXPECT_EQ(page.value(QStringLiteral("width")).toInt(), 1400);
    EXPECT_EQ(page.value(QStringLiteral("height")).toInt(), 1979);
    EXPECT_EQ(page.value(QStringLiteral("page")).toInt(), 2);
    EXPECT_EQ(page.value(QStringLiteral("pages")).toInt(), 2);
    EXPECT_EQ(QImage(png).size(), QSize(1400, 1979));
}
