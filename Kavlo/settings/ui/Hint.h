#pragma once

#include <QLabel>

// A grey explanatory line under a control of an option form: plain text in the caption size,
// wrapped onto as many lines as it needs at the width it is given, never cut.
class Hint final : public QLabel
{
    Q_OBJECT

public:
    explicit Hint(const QString &text, QWidget *parent = nullptr);
};

// `font` at the caption size of a hint or a secondary line: 10 points.
QFont captionFont(QFont font);

// `font` at the callout size of an explanatory paragraph, a step above a hint's caption: 12
// points.
QFont calloutFont(QFont font);
