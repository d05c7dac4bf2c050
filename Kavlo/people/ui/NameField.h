#pragma once

#include <QLineEdit>

// A name field of the people window: Return submits it and goes no further, so that the window's
// default button does not also fire.
class NameField final : public QLineEdit
{
    Q_OBJECT

public:
    NameField(const QString &placeholder, int width, QWidget *parent = nullptr);

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
