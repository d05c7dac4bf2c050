// The about pane: its lines in order, the version line with and without an application
// version, the application's icon, and the link that opens the maker's site.

#include "settings/ui/AboutSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

// Receives the addresses the pane hands to the desktop.
class AboutLinks final : public QObject
{
    Q_OBJECT

public:
    // Kept in order of arrival, so a second opening would show up as a second entry.
    QList<QUrl> urls;

public Q_SLOTS:
    // Has to be a slot, because the desktop services call it by its name, "open".
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

// The texts of the pane's labels, top to bottom, and the link's among them.
QStringList shownTexts(AboutSettings &pane)
{
    // Pairs of height and text: sorting compares the height first, which puts the texts in reading
    // order however the pane created its widgets.
    QList<QPair<int, QString>> rows;
    for (const QLabel *label : pane.findChildren<QLabel *>()) {
        // A label without text, such as the one that shows the icon's pixmap, adds no row.
        if (!label->text().isEmpty())
            rows.append({ label->mapTo(&pane, QPoint()).y(), label->text() });
    }
    // The search above gathers labels alone, so the link is added by hand. Its position is mapped
    // to the pane as well, since a widget's own y is relative to its parent and could not be
    // compared with the others.
    rows.append({ pane.siteLink()->mapTo(&pane, QPoint()).y(), pane.siteLink()->text() });
    std::sort(rows.begin(), rows.end());
    QStringList texts;
    for (const auto &row : std::as_const(rows))
        texts << row.second;
    return texts;
}

// Sets the application's version while it lives.
class VersionSet
{
public:
    // The old version is saved in the initialiser list, before the body replaces it.
    explicit VersionSet(const QString &version)
        : m_before(QCoreApplication::applicationVersion())
    {
        QCoreApplication::setApplicationVersion(version);
    }
    // Restoring in the destructor also covers a test that an ASSERT leaves early.
    ~VersionSet() { QCoreApplication::setApplicationVersion(m_before); }

private:
    QString m_before;
};

} // namespace

TEST(AboutPane, TheVersionLineShowsTheApplicationsVersionOrADash)
{
    const struct
    {
        QString version;
        QString line;
    } cases[] = {
        { QStringLiteral("2.4.1"), QStringLiteral("Versión 2.4.1") },
        { QString(), QStringLiteral("Versión —") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        // Declared before the pane, so the version is in place when the pane builds its label. It
        // is put back at the end of each pass.
        const VersionSet set(c.version);
        EXPECT_EQ(AboutSettings::versionText(), c.line);
        AboutSettings pane;
        EXPECT_EQ(pane.versionLabel()->text(), c.line);
    }
}

TEST(AboutPane, ShowsNameVersionMakerLinkAndNoticeInOrder)
{
    const VersionSet set(QStringLiteral("1.0"));
    AboutSettings pane;
    pane.resize(960, 860);
    pane.show();
    // The positions read below depend on the layout, so the pane is sized and shown first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    const QStringList texts = shownTexts(pane);
    // An ASSERT, because the lines below index five texts.
    ASSERT_EQ(texts.size(), 5);
    EXPECT_EQ(texts[0], QStringLiteral("Kavlo"));
    EXPECT_EQ(texts[1], QStringLiteral("Versión 1.0"));
    EXPECT_EQ(texts[2], QStringLiteral("by Morvek"));
    EXPECT_EQ(texts[3], AboutSettings::siteLabel());
    EXPECT_FALSE(texts[3].isEmpty());
    EXPECT_TRUE(texts[4].startsWith(QStringLiteral("© "))) << texts[4].toStdString();
    // More than the sign and its space: some text must follow them.
    EXPECT_GT(texts[4].size(), 2);

    // The group sits in the middle, the notice at the foot, 16 above the pane's bottom edge.
    const QLabel *notice = pane.noticeLabel();
    // Mapped to the pane, since the label may sit inside another widget. At the height of 860
    // asked for above, the notice would end at 844.
    EXPECT_EQ(notice->mapTo(&pane, QPoint()).y() + notice->height(), pane.height() - 16);
    const int iconMiddle = pane.iconLabel()->geometry().center().y();
    // For a height of 860 the icon's middle has to lie between 215 and 430: above the centre,
    // because the texts of the group follow below it.
    EXPECT_GT(iconMiddle, pane.height() / 4);
    EXPECT_LT(iconMiddle, pane.height() / 2);
    EXPECT_EQ(pane.iconLabel()->size(), QSize(128, 128));
    EXPECT_EQ(pane.iconLabel()->geometry().center().x(), pane.rect().center().x());
}

TEST(AboutPane, ShowsTheApplicationsIcon)
{
    const QIcon before = QApplication::windowIcon();
    QPixmap red(256, 256);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(red));
    AboutSettings pane;
    // The old icon returns as soon as the pane is built, so the pane must have taken the icon
    // while being constructed. Restoring it before the checks also keeps a failed ASSERT from
    // leaving the red one to later tests.
    QApplication::setWindowIcon(before);
    const QPixmap shown = pane.iconLabel()->pixmap();
    ASSERT_FALSE(shown.isNull());
    // A point near the corner is enough, as the source is one flat colour.
    EXPECT_EQ(shown.toImage().pixelColor(10, 10), QColor(Qt::red));
}

TEST(AboutPane, TheLinkOpensTheMakersSite)
{
    const QUrl site = AboutSettings::siteAddress();
    ASSERT_TRUE(site.isValid());
    ASSERT_EQ(site.scheme(), QStringLiteral("https"));
    AboutLinks links;
    // While this handler is set, https addresses go to the object above and no browser opens.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &links, "open");
    AboutSettings pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QTest::mouseClick(pane.siteLink(), Qt::LeftButton);
    // Removed while the receiver still exists; a handler left behind would refer to a destroyed
    // object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(links.urls, QList<QUrl> { site });
}

#include "AboutPaneTest.moc"
