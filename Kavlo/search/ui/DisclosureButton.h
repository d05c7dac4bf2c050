#pragma once

#include <QAbstractButton>

// The control that opens and closes a group: a triangle (right when closed, down when open) and
// the group's title, exactly as wide as they are; a tool button would keep blanks and margins
// after its text and draw a pressed panel while open. Checked means open; a click, or Space
// while it has the focus, toggles it.
class DisclosureButton final : public QAbstractButton
{
    Q_OBJECT

public:
    DisclosureButton(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
