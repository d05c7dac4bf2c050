#pragma once

#include <QString>
#include <QUuid>

class PeopleSheet;
class QWidget;
struct Person;

// The page of one person in the people window: the header (picture, name or its rename field,
// counts, "Escribir en IPTC", "Ver sus imágenes" as the window's default button, help) and the
// person's faces, nearest to the samples first, sample faces badged.
class PersonPage final
{
public:
    PersonPage() = delete;

    static QWidget *makeHeader(PeopleSheet &sheet, const Person &person);
    static QWidget *makeContent(PeopleSheet &sheet, const QUuid &person);

    // "3 imágenes · 5 caras de muestra"; one of either reads "1 imagen", "1 cara de muestra".
    static QString countsText(int images, int samples);
};
