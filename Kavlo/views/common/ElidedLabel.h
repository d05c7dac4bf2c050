#pragma once

#include <QLabel>

#include <functional>

class QFontMetrics;

// How a text too wide for its room is shortened. Every shortened text says so with "…"; none is
// ever cut bare.
namespace ElidedText {

// Whole, else its start followed by "…" ("Carpeta lar…").
QString atEnd(const QString &text, const QFontMetrics &metrics, int width);
// Whole, else "…" followed by its end ("…/2026/Boda"), so the end of a path stays.
QString atStart(const QString &text, const QFontMetrics &metrics, int width);
// Whole, else its start and its end around "…" ("IMG_00…001.CR2"), so an extension stays.
QString inMiddle(const QString &text, const QFontMetrics &metrics, int width);
// A file name: whole, else a short start, "…" and as much of its end as the room allows, the
// extension always among it ("2…a_0001.CR2"). Files of a series differ at the end of their
// names (a camera's counter, the number a rename adds), so the end is what tells them apart.
QString fileName(const QString &text, const QFontMetrics &metrics, int width);
// Whole, else as many whole words from the start as fit, followed by "…"; a first word that
// does not fit alone is shortened at its end.
QString atWords(const QString &text, const QFontMetrics &metrics, int width);
// A text of parts joined by " · " ("Ráfaga 3/5 · la más nítida"): whole, else as many whole
// parts from the start as fit, followed by "…" ("Ráfaga 3/5…"), else its first part shortened at
// its end.
QString atParts(const QString &text, const QFontMetrics &metrics, int width);
// A text that ends with a name in guillemets ("… sueltas en «Viajes»"): whole, else the name
// shortened at its end inside its guillemets ("… sueltas en «Via…»"), else, when not even one
// letter of the name fits, the words before it followed by "…" ("· no hay imágenes…"). Other
// texts: atEnd.
QString quotedName(const QString &text, const QFontMetrics &metrics, int width);

} // namespace ElidedText

// One line of plain text that shortens itself to its width with one of the rules above. It asks
// for the whole text's width and accepts any width down to a few characters. Shortened, and
// without a tooltip of its own, it shows the whole text in its tooltip. Made selectable, its text
// shown whole can be selected and copied; shortened, "Seleccionar todo" in its menu still takes
// the whole text.
class ElidedLabel final : public QLabel
{
    Q_OBJECT

public:
    using Elider = std::function<QString(const QString &, const QFontMetrics &, int)>;

    explicit ElidedLabel(QWidget *parent = nullptr, Elider elider = ElidedText::atEnd);

    // The text as drawn now.
    QString shown() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Elider m_elider;
};
