/*
 * Compares the pixels each visible text control needs with the pixels it gets, and returns one
 * line per misfit. textFitProblems drives it: a helper chosen by widget type fills a Fit, a need
 * above the room is one finding, and the same Fit then tells whether the part its ancestors leave
 * visible still holds the text. A second pass looks for overlapping siblings in each layout.
 * Everything is read from the current geometry, so the window must be shown and its pending
 * layouts applied, as layOutNow does, before the check.
 */
#include "support/TextFit.h"

#include "views/common/ElidedLabel.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>
#include <QtMath>

namespace {

// How a widget is named in a finding.
QString describe(const QWidget *widget, const QString &text)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    // Only the nearest ancestor with an object name is added: an unnamed QLabel somewhere inside
    // "sidebar" reads as QLabel in sidebar «text».
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (!parent->objectName().isEmpty()) {
            name += QStringLiteral(" in ") + parent->objectName();
            break;
        }
    }
    // Both values go into one arg call, which fills the places in a single pass, so a "%1" inside
    // the widget's own text is left as it is.
    return QStringLiteral("%1 «%2»").arg(name, text);
}

// A button's text as drawn: "&&" is one "&", a single "&" marks the mnemonic and is not drawn.
QString withoutMnemonic(const QString &text)
{
    QString shown;
    // Skipping the "&" and then appending whatever follows covers both cases: "&Open" gives "Open"
    // and "R&&D" gives "R&D". An "&" that ends the text has nothing after it and is kept.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown.append(text.at(i));
    }
    return shown;
}

// Only line breaks already in the text count, so this suits text that is not wrapped. An empty
// text splits into one empty line and gives 0.
int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Whether `layout` (or a layout nested in it) places `widget`.
bool lays(const QLayout *layout, const QWidget *widget)
{
    // Ends the recursion: an item that holds a widget or a spacer has no layout of its own, and
    // the call below then passes null.
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        // This descends into nested layouts but not into the layouts of child widgets, so a widget
        // counts only when it is placed by the layout tree of one parent.
        if (lays(item->layout(), widget))
            return true;
    }
    return false;
}

// Room and need of one text, in pixels; need 0 when the widget shows no text to judge.
struct Fit
{
    // Left empty, it also tells textFitProblems to skip the clipping check.
    QString text;
    // Need and room are always of the same axis: widths for a text on fixed lines, heights for a
    // wrapped one or for a label that is too low.
    int need = 0;
    int room = 0;
    // The height its text takes, its lines centred in the widget.
    int height = 0;
    // Lines wrapped at the widget's width, which hiding any of it cuts.
    bool wrapped = false;
};

Fit labelFit(const QLabel *label)
{
    Fit fit;
    // contentsRect leaves out the frame and the contents margins but not QLabel's own margin,
    // which is taken off here on all four sides.
    const QRect contents = label->contentsRect().adjusted(
        label->margin(), label->margin(), -label->margin(), -label->margin());
    // An ElidedLabel is judged by the text it reports as shown, since its full text may be longer
    // than what it draws.
    if (const auto *elided = qobject_cast<const ElidedLabel *>(label))
        fit.text = elided->shown();
    else
        fit.text = label->text();
    if (fit.text.isEmpty() || !label->pixmap().isNull())
        return fit;
    // Plain metrics would measure the tags of a rich text as letters, so rich text must be told
    // apart first. AutoText is resolved with Qt's own guess.
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(fit.text));
    const QFontMetrics metrics = label->fontMetrics();
    if (label->wordWrap()) {
        // Wrapped: the lines it needs at its width must fit its height.
        fit.need = label->heightForWidth(label->width());
        fit.room = label->height();
        // The height is kept apart from the need so that the clipping check can work out how much
        // of the widget is spare.
        fit.height = fit.need;
        fit.wrapped = true;
        return fit;
    }
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // The document's default margin would be counted in the ideal width and make a fitting
        // label look too narrow.
        document.setDocumentMargin(0);
        document.setHtml(fit.text);
        fit.need = qCeil(document.idealWidth());
        // From here on the text is what a reader sees: the line count below and the finding use it
        // without tags, with a line break where the markup had one.
        fit.text = document.toPlainText();
    } else {
        fit.need = widestLine(metrics, fit.text);
    }
    // A negative indent, which is QLabel's default, counts as none.
    const int indent = label->indent() > 0 ? label->indent() : 0;
    fit.room = contents.width() - indent;
    const int lines = int(fit.text.count(QLatin1Char('\n'))) + 1;
    fit.height = metrics.height() * lines;
    // Checked only when the width fits, because a Fit carries one need and room pair and the width
    // goes first. One pixel is forgiven: two lines of 16 px need 32, so contents 31 px high pass
    // and 30 px are reported.
    if (fit.need <= fit.room && contents.height() < metrics.height() * lines - 1) {
        // Wide enough but too low: the letters are cut at the top or bottom.
        fit.need = metrics.height() * lines;
        fit.room = contents.height();
    }
    return fit;
}

Fit buttonFit(const QAbstractButton *button)
{
    Fit fit;
    fit.text = withoutMnemonic(button->text());
    if (fit.text.isEmpty())
        return fit;
    const QFontMetrics metrics = button->fontMetrics();
    // The 4 px stand for the gap between icon and text: a 16 px icon adds 20 to the need in the
    // branches that draw it beside the text.
    const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    fit.need = widestLine(metrics, fit.text);
    QStyle *style = button->style();
    QStyleOptionButton option;
    // The style works out the contents rectangle from this option, so the button's size and state,
    // text and icon must be in it before subElementRect is asked.
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    // This has to come before the plain check box branch, which matches the same widget and would
    // compare widths. The width measured above is replaced by a height.
    if (qobject_cast<const QCheckBox *>(button) && button->hasHeightForWidth()) {
        // Wrapped: the lines it needs at its width must fit its height.
        fit.need = button->heightForWidth(button->width());
        fit.room = button->height();
        fit.height = fit.need;
        fit.wrapped = true;
    } else if (qobject_cast<const QCheckBox *>(button)) {
        fit.need += iconWidth;
        // The contents rectangle leaves out the indicator, so the room is what remains for icon
        // and text.
        fit.room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width();
    } else if (qobject_cast<const QRadioButton *>(button)) {
        fit.need += iconWidth;
        fit.room = style->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width();
    } else if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        fit.need += iconWidth;
        if (push->menu())
            fit.need += style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
        // The flag must be set before the rectangle is asked for, as a style may give a flat
        // button a different one.
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        fit.room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    } else if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        const Qt::ToolButtonStyle look = tool->toolButtonStyle();
        // The text is set but not drawn. Returning a fresh Fit also drops the text stored above,
        // so the clipping check skips the button too.
        if (look == Qt::ToolButtonIconOnly)
            return {};
        // With the text under the icon, or without an icon, the icon takes no width from the text
        // and is not added.
        if (look == Qt::ToolButtonTextBesideIcon)
            fit.need += iconWidth;
        if (tool->popupMode() == QToolButton::MenuButtonPopup)
            fit.need += style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
        fit.room = button->contentsRect().width();
    } else {
        // A button that draws itself may show its text its own way, or a symbol in its place.
        return {};
    }
    return fit;
}

Fit placeholderFit(const QLineEdit *edit)
{
    Fit fit;
    // Typed text can be scrolled with the cursor, so only a placeholder that is showing is judged.
    // Otherwise need is 0 and text empty, and neither check applies.
    if (!edit->text().isEmpty() || edit->placeholderText().isEmpty())
        return fit;
    fit.text = edit->placeholderText();
    fit.need = edit->fontMetrics().horizontalAdvance(fit.text);
    fit.room = lineEditRoom(*edit);
    // A placeholder too long for its field is shortened with "…"; its first word still shows.
    if (fit.need > fit.room) {
        // For "Search photos" the need drops to the width of "Search…". A placeholder of one word
        // has nothing to drop, so it keeps its full width and is reported.
        const QString firstWord = fit.text.section(QLatin1Char(' '), 0, 0);
        if (firstWord.size() < fit.text.size())
            fit.need = edit->fontMetrics().horizontalAdvance(firstWord + QStringLiteral("…"));
    }
    return fit;
}

Fit comboFit(const QComboBox *combo)
{
    Fit fit;
    // An editable combo box shows its text in an inner line edit, which textFitProblems passes
    // over as well.
    if (combo->isEditable() || combo->currentText().isEmpty())
        return fit;
    fit.text = combo->currentText();
    if (combo->hasHeightForWidth()) {
        // Wrapped: the lines it needs at its width must fit its height.
        fit.need = combo->heightForWidth(combo->width());
        fit.room = combo->height();
        fit.height = fit.need;
        fit.wrapped = true;
        return fit;
    }
    // Only the current entry is measured, not the others in the list.
    fit.need = combo->fontMetrics().horizontalAdvance(fit.text);
    if (!combo->itemIcon(combo->currentIndex()).isNull())
        fit.need += combo->iconSize().width() + 4;
    // The width of the edit field depends on the frame and on the box being editable, so both are
    // set before the style is asked.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.currentText = fit.text;
    fit.room
        = combo->style()
              ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
              .width();
    return fit;
}

bool isControl(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QAbstractSpinBox *>(widget);
}

} // namespace

int lineEditRoom(const QLineEdit &edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // A field without a frame gets a line width of 0, so that the style takes no frame off its
    // contents.
    option.lineWidth = edit.hasFrame()
        ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
        : 0;
    QRect room = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    room = room.marginsRemoved(edit.textMargins());
    // The buttons and icons of the field's actions take its sides.
    for (const QWidget *side : edit.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!side->isVisible())
            continue;
        // The side is told by the button's centre. In a field 200 px wide, a button from x 176 to
        // 195 has its centre at 185, so the text ends at 175 at most. With several buttons on a
        // side, the innermost one decides.
        if (side->geometry().center().x() < edit.width() / 2)
            room.setLeft(std::max(room.left(), side->geometry().right() + 1));
        else
            room.setRight(std::min(room.right(), side->geometry().left() - 1));
    }
    return room.width() - 4;
}

void layOutNow(QWidget &widget)
{
    // A widget's layout is its child object, so this recursive search finds the layout of the
    // widget itself along with those of its descendants.
    for (QLayout *layout : widget.findChildren<QLayout *>())
        layout->activate();
}

QStringList textFitProblems(const QWidget &window)
{
    QStringList problems;
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        // A control inside a hidden ancestor is not visible either, so the pages of a stack that
        // are not showing are passed over.
        if (!widget->isVisible() || !isControl(widget))
            continue;
        // Fields inside combo and spin boxes are their boxes' business.
        if (qobject_cast<const QComboBox *>(widget->parentWidget())
            || qobject_cast<const QAbstractSpinBox *>(widget->parentWidget()))
            continue;
        Fit fit;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            fit = labelFit(label);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            fit = buttonFit(button);
        else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            fit = placeholderFit(edit);
        else if (const auto *combo = qobject_cast<const QComboBox *>(widget))
            fit = comboFit(combo);
        // A helper that recorded no height leaves the text to count as one line of the widget's
        // font.
        if (fit.height == 0)
            fit.height = widget->fontMetrics().height();
        if (fit.need > fit.room) {
            problems.append(QStringLiteral("%1 is cut: needs %2 px, has %3")
                                .arg(describe(widget, fit.text))
                                .arg(fit.need)
                                .arg(fit.room));
        }
        // A control with something to show must not be clipped by the widgets around it. In a
        // scrolled area only the sides count, and only where the area never scrolls sideways.
        if (fit.text.isEmpty())
            continue;
        // The widget and its ancestors are all mapped to the window's coordinates, since
        // rectangles in different parents' coordinates could not be intersected.
        const QRect whole(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        QRect shown = whole;
        bool sidesOnly = false;
        for (const QWidget *parent = widget->parentWidget(); parent;
             parent = parent->parentWidget()) {
            const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
            if (area && area->viewport() == parent) {
                // What lies sideways can be scrolled into view, so neither this viewport nor
                // anything outside it counts as cutting. Cuts by ancestors nearer to the widget
                // are kept.
                if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                    break;
                // It stays set for the rest of the walk: once the content can scroll up and down,
                // outer ancestors are compared by their sides only.
                sidesOnly = true;
            }
            const QRect room(parent->mapTo(&window, QPoint(0, 0)), parent->size());
            if (sidesOnly) {
                shown.setLeft(std::max(shown.left(), room.left()));
                shown.setRight(std::min(shown.right(), room.right()));
            } else {
                shown &= room;
            }
            if (parent == &window)
                break;
        }
        // What is hidden may be room the text does not use: a short text in a wide label.
        const int hiddenWidth = whole.width() - shown.width();
        const int hiddenHeight = whole.height() - shown.height();
        // With its lines centred, a text has half of the spare height above and half below. A 16
        // px text in a 40 px widget has 24 spare, so up to 12 hidden pixels cost nothing.
        const int spareHeight = whole.height() - fit.height;
        // A label with room 200 and need 80 may lose 90 px, as 110 remain, but not 130, which
        // leave 70. A wrapped text fills its lines across the width and its room is a height, so
        // there any hidden width counts.
        const bool sideCut = fit.wrapped ? hiddenWidth > 0 : fit.need > fit.room - hiddenWidth;
        if (shown.isEmpty() || sideCut || hiddenHeight > spareHeight / 2) {
            problems.append(QStringLiteral("%1 is clipped: %2×%3 of it shows")
                                .arg(describe(widget, fit.text))
                                .arg(shown.width())
                                .arg(shown.height()));
        }
    }

    // Two widgets a layout sets beside each other never overlap.
    QList<const QWidget *> parents { &window };
    for (const QWidget *widget : widgets)
        parents.append(widget);
    for (const QWidget *parent : parents) {
        if (!parent->isVisible() || !parent->layout())
            continue;
        QList<const QWidget *> laid;
        for (const QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Children the layout does not place, such as one positioned by hand over the others,
            // may overlap on purpose and are left out.
            if (child->isVisible() && !child->isWindow() && lays(parent->layout(), child))
                laid.append(child);
        }
        for (qsizetype i = 0; i < laid.size(); ++i) {
            // Starting after i compares each pair once and never a widget with itself.
            for (qsizetype j = i + 1; j < laid.size(); ++j) {
                // Siblings share their parent's coordinates. Rectangles that only touch do not
                // intersect: one of width 50 at x 0 ends at pixel 49, and its neighbour may start
                // at 50.
                if (!laid[i]->geometry().intersects(laid[j]->geometry()))
                    continue;
                const auto text = [](const QWidget *widget) {
                    if (const auto *label = qobject_cast<const QLabel *>(widget))
                        return label->text();
                    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
                        return button->text();
                    return QString();
                };
                problems.append(
                    QStringLiteral("%1 overlaps %2")
                        .arg(describe(laid[i], text(laid[i])), describe(laid[j], text(laid[j]))));
            }
        }
    }
    return problems;
}
