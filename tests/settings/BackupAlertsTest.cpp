// The message boxes of a restore show the copy's sentence as it is written: the name of the
// computer that made a copy comes from outside and is never read as markup.

#include "settings/BackupCenter.h"
#include "settings/BackupInfo.h"
#include "settings/ui/BackupAlerts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The label of the box that shows `text`, or none.
QLabel *labelShowing(const QMessageBox &box, const QString &text)
{
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// The message box on show whose labels hold `text`, or none.
QMessageBox *alertShowing(const QString &text)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && labelShowing(*box, text))
            return box;
    }
    return nullptr;
}

} // namespace

TEST(BackupAlerts, TheDetailIsShownAsPlainText)
{
    const BackupInfo info { QStringLiteral("1.2"),
        QDateTime(QDate(2026, 3, 1), QTime(20, 30), Qt::UTC),
        QStringLiteral("<b>Taller</b> &lt;Sur&gt;"), false, false };
    const QString detail = BackupCenter::describe(info) + QStringLiteral("\n\nOtro párrafo.");

    struct Case
    {
        const char *name;
        std::function<void(BackupAlerts &)> show;
    };
    const Case cases[] = {
        { "confirm", [&](BackupAlerts &alerts) { alerts.confirmRestore(detail, {}); } },
        { "offer", [&](BackupAlerts &alerts) { alerts.offerRestore(detail, {}); } },
        { "failure",
            [&](BackupAlerts &alerts) {
                alerts.showFailure(QStringLiteral("No se pudo"), detail);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BackupAlerts alerts;
        c.show(alerts);
        QPointer<QMessageBox> box;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = alertShowing(detail)) != nullptr; }));
        QLabel *label = labelShowing(*box, detail);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        box->reject();
        EXPECT_TRUE(QTest::qWaitFor([&box] { return box.isNull(); }));
    }
}
