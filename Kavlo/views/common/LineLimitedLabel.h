#pragma once

#include <QLabel>

class QFont;

// A wrapped label of a few lines at most, read from the top: a longer text shows its first lines,
// the last of them ending with "…", instead of being cut through a line. It keeps the whole text.
class LineLimitedLabel final : public QLabel
{
    Q_OBJECT

public:
    // `points` and `weight` as plainLabel (LabelLook.h) takes them.
    LineLimitedLabel(
        const QString &text, int lines, QWidget *parent, qreal points, int weight = -1);

    const QString &wholeText() const { return m_whole; }
    void setWholeText(const QString &text);

    // The text as a wrapped label of `width` breaks it, kept to its first `lines` lines; when
    // text is left over, the last line kept is shortened to end with "…".
    static QString firstLines(const QString &text, const QFont &font, int width, int lines);

    // At its width, the height of the lines it shows, so that a layout that goes by size hints
    // gives it the room they take.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QString m_whole;
    int m_lines;
};
