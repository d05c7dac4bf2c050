#pragma once

#include "platform/colors/SystemColors.h"
#include "views/common/LabelLook.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class SegmentedPicker;

// The small building blocks of the export sheet's columns and cards.
namespace ExportSheetWidgets {

// The colours of warnings and of a run that went well.
inline QColor orange()
{
    return SystemColors::orange();
}
inline QColor green()
{
    return SystemColors::green();
}

// A plain-text label in the UI font at `points` (0: the default) and weight (-1: regular).
// A label in the secondary colour.
QLabel *secondaryLabel(const QString &text, QWidget *parent, qreal points);
QLabel *symbolLabel(const QString &symbol, const QColor &color, int px, QWidget *parent);
QFrame *divider(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal);
// A push button that never takes Return for itself.
QPushButton *button(const QString &text, QWidget *parent);
// A row of the cards: the label in a 150-wide column, then the controls, 12 apart; a stretch
// at the end when `stretch` is set. Controls that do not grow (a segmented picker, a menu) need
// it: without it the layout shares the spare width out and the row stands centred.
QWidget *labelledRow(
    const QString &label, const QList<QWidget *> &controls, QWidget *parent, bool stretch = false);
// Enables a row or control when it applies to the settings chosen, and disables and dims it
// when it does not. A choice never hides a row: what the pointer was over stays in place.
void setApplicable(QWidget *widget, bool applicable);
// A segmented control at its natural size: one segment per text, numbered from 0.
SegmentedPicker *segmented(const QStringList &texts, QWidget *parent);
// A header in capitals: 11 pt bold, spaced letters, secondary colour.
QLabel *capsHeader(const QString &text, QWidget *parent);

} // namespace ExportSheetWidgets

// The preview area: the image fitted inside with 10 px around it on a dark rounded box, or a
// spinner while there is none.
class ExportPreviewBox final : public QWidget
{
    Q_OBJECT

public:
    explicit ExportPreviewBox(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    bool isSpinnerShown() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_image;
    QWidget *m_spinner = nullptr;
};
