#pragma once

#include "views/common/LabelLook.h"

#include <QLabel>

// A grey explanatory line under a control of an option form: plain text in the caption size,
// wrapped onto as many lines as it needs at the width it is given, never cut.
class Hint final : public QLabel
{
    Q_OBJECT

public:
    explicit Hint(const QString &text, QWidget *parent = nullptr);
};
