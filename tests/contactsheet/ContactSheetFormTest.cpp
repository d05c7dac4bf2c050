#include "contactsheet/ui/ContactSheetView.h"

#include "app/KavloStyle.h"
#include "contactsheet/ContactSheetViewSupport.h"
#include "views/common/ElidedLabel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// What is wrong with one control of the column, or nothing.
QString describe(const QWidget *widget)
{
    return QStringLiteral("%1 «%2»").arg(
        QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// The room a control gives its text, and the texts it may show there.
struct TextRoom
{
    int width = -1;
    QStringList texts;
};

TextRoom textRoom(const QWidget *widget)
{
    QStyle *style = widget->style();
    // A label that shortens itself is judged by what it draws.
    if (const auto *label = qobject_cast<const ElidedLabel *>(widget))
        return { label->contentsRect().width(), { label->shown() } };
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->wordWrap() || label->text().isEmpty())
            return {};
        return { label->contentsRect().width() - 2 * label->margin(), { label->text() } };
    }
    if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field = style->subControlRect(
            QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        // Every choice may be the one shown; group titles and separators cannot be.
        QStringList texts;
        const auto *model = qobject_cast<const QStandardItemModel *>(combo->model());
        for (int i = 0; i < combo->count(); ++i) {
            const QStandardItem *item = model ? model->item(i) : nullptr;
            if (!item || item->isEnabled())
                texts.append(combo->itemText(i));
        }
        return { field.width(), texts };
    }
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (!button || button->text().isEmpty())
        return {};
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(button))
        element = QStyle::SE_RadioButtonContents;
    int width = style->subElementRect(element, &option, button).width();
    if (element == QStyle::SE_PushButtonContents && !button->icon().isNull())
        width -= button->iconSize().width() + 4;
    return { width, { button->text() } };
}

} // namespace

// The settings column shows every control whole, within its own width, at the window's size (its
// default size is also its smallest) with the desktop's usual font sizes: no control reaches
// under the scroll bar or past the column's edge, and no label, button, check box or choice is
// cut short.
TEST(ContactSheetView, SettingsColumnFitsItsWidth)
{
    KavloStyle::apply(*qApp);
    const QFont desktopFont = QApplication::font();
    for (const double points : { 0.0, 10.0, 11.0 }) {
        QFont font = desktopFont;
        if (points > 0)
            font.setPointSizeF(points);
        QApplication::setFont(font);
        for (const bool minimum : { false, true }) {
            SCOPED_TRACE(QStringLiteral("%1 pt, %2 size")
                             .arg(QFontInfo(font).pointSizeF())
                             .arg(minimum ? QStringLiteral("minimum") : QStringLiteral("default"))
                             .toStdString());
            ContactOptions stored;
            // A chosen logo shows its name, its clear button and "Elegir…".
            stored.wmLogoPath = QStringLiteral("/fotos/logotipo de la agencia.png");
            Sheet sheet(6, stored);
            // Hosted as the main window hosts its sheets.
            auto *host = new QVBoxLayout(&sheet.dialog);
            host->setContentsMargins(0, 0, 0, 0);
            host->addWidget(sheet.open());
            sheet.dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet.dialog));
            if (minimum)
                sheet.dialog.resize(sheet.dialog.minimumSize());
            QApplication::processEvents();
            auto *form = sheet.dialog.findChild<QScrollArea *>();
            ASSERT_NE(form, nullptr);
            QWidget *content = form->widget();
            QWidget *viewport = form->viewport();
            // Laid out again for the size, as a shown window is.
            content->layout()->activate();
            QApplication::processEvents();

            EXPECT_FALSE(form->horizontalScrollBar()->isVisible());
            int checked = 0;
            const QList<QWidget *> children = content->findChildren<QWidget *>();
            for (const QWidget *child : children) {
                if (child->isWindow() || !child->isVisibleTo(content))
                    continue;
                ++checked;
                const QRect place(child->mapTo(viewport, QPoint(0, 0)), child->size());
                EXPECT_GE(place.left(), 0) << describe(child).toStdString();
                EXPECT_LE(place.right(), viewport->width() - 1)
                    << describe(child).toStdString() << " ends at " << place.right()
                    << " in a column " << viewport->width() << " wide";
                const TextRoom room = textRoom(child);
                for (const QString &text : room.texts) {
                    const int needed = child->fontMetrics().horizontalAdvance(text);
                    EXPECT_LE(needed, room.width)
                        << describe(child).toStdString() << " cuts «" << text.toStdString()
                        << "»: " << needed << " px in " << room.width;
                }
            }
            // Every section's controls were looked at.
            EXPECT_GT(checked, 60);
        }
    }
    QApplication::setFont(desktopFont);
}
