/*
 * Builds the header and the face area of a person's page as widgets filled from the sheet's state
 * at that moment. Whether the header shows the name or the rename field is settled while it is
 * built, so a change of that state shows only in a header made afterwards. The name being typed
 * lives in the sheet: the field sends its edits there and follows changes made elsewhere, and
 * saving passes just the person's id. The header is a child of the sheet, while the face area is
 * returned without a parent.
 */
#include "people/ui/PersonPage.h"

#include "model/CoreState.h"
#include "people/PeopleLibrary.h"
#include "people/PeopleState.h"
#include "people/Person.h"
#include "people/ui/FaceGrid.h"
#include "people/ui/FaceThumb.h"
#include "people/ui/NameField.h"
#include "people/ui/PeopleSheet.h"
#include "people/ui/PeopleWidgets.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/HelpButton.h"
#include "views/common/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using PeopleWidgets::Tone;

// Each noun follows its own number and zero takes the plural: countsText(1, 0) gives "1 imagen · 0
// caras de muestra".
QString PersonPage::countsText(int images, int samples)
{
    return QString::number(images)
        + (images == 1 ? QStringLiteral(" imagen · ") : QStringLiteral(" imágenes · "))
        + QString::number(samples)
        + (samples == 1 ? QStringLiteral(" cara de muestra") : QStringLiteral(" caras de muestra"));
}

QWidget *PersonPage::makeHeader(PeopleSheet &sheet, const Person &person)
{
    // Copied because the click handlers below run long after this call, when the Person behind the
    // reference may be gone.
    const QUuid id = person.id;
    auto *header = new QWidget(&sheet);
    header->setObjectName(QStringLiteral("personHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new FaceThumb(
        person.thumb.value_or(QByteArray()), 44, QStringLiteral("person.crop.circle"), header));

    if (!sheet.isRenaming()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(2);
        QLabel *name = PeopleWidgets::label(person.name, 17, true, Tone::primary, header);
        name->setObjectName(QStringLiteral("personName"));
        block->addWidget(name);
        QLabel *counts = PeopleWidgets::label(
            countsText(sheet.personPhotoCount(id), int(person.samples.size())), 0, false,
            Tone::secondary, header);
        counts->setObjectName(QStringLiteral("personCounts"));
        block->addWidget(counts);
        row->addLayout(block);
        auto *pencil = new QToolButton(header);
        pencil->setObjectName(QStringLiteral("renameButton"));
        pencil->setAutoRaise(true);
        pencil->setIcon(Symbol::icon(QStringLiteral("pencil"), secondaryTextColor(), 16));
        pencil->setToolTip(QStringLiteral("Cambiar el nombre"));
        const QString current = person.name;
        QObject::connect(pencil, &QToolButton::clicked, &sheet, [&sheet, current] {
            // The name goes in before the renaming starts, so that a header built in answer to
            // setRenaming already finds it in newName().
            sheet.setNewName(current);
            sheet.setRenaming(true);
        });
        row->addWidget(pencil);
    } else {
        auto *field = new NameField(QStringLiteral("Nombre"), 220, header);
        field->setObjectName(QStringLiteral("renameField"));
        field->setText(sheet.newName());
        QObject::connect(field, &QLineEdit::textEdited, &sheet, &PeopleSheet::setNewName);
        // While the user types, this signal comes back with the text the field already has; the
        // comparison skips setText then, which would move the cursor to the end. setText does not
        // emit textEdited, so the two connections cannot loop. With the field as context, the
        // connection ends when the field is destroyed.
        QObject::connect(&sheet, &PeopleSheet::newNameChanged, field, [field, &sheet] {
            if (field->text() != sheet.newName())
                field->setText(sheet.newName());
        });
        QObject::connect(
            field, &NameField::submitted, &sheet, [&sheet, id] { sheet.renamePerson(id); });
        row->addWidget(field);
        QPushButton *save = PeopleWidgets::button(QStringLiteral("Guardar"), header);
        QObject::connect(
            save, &QPushButton::clicked, &sheet, [&sheet, id] { sheet.renamePerson(id); });
        row->addWidget(save);
        field->setFocus();
    }
    row->addStretch(1);

    QPushButton *iptc = PeopleWidgets::button(QStringLiteral("Escribir en IPTC"), header);
    iptc->setObjectName(QStringLiteral("writeIptcButton"));
    // The person's name is part of this text, so it must not be read as markup.
    iptc->setToolTip(PeopleWidgets::plainToolTip(
        QStringLiteral("Añade «%1» a «Personas en la imagen» de sus imágenes").arg(person.name)));
    QObject::connect(iptc, &QPushButton::clicked, &sheet,
        [&sheet, id] { sheet.state().people().writePeopleToIPTC(id); });
    row->addWidget(iptc);

    QPushButton *show = PeopleWidgets::button(QStringLiteral("Ver sus imágenes"), header);
    show->setObjectName(QStringLiteral("showPhotosButton"));
    DialogButtons::takesReturn(*show);
    // Decided once, when the header is built: a person found in no image gets a disabled button
    // until the header is made again.
    show->setEnabled(sheet.personPhotoCount(id) > 0);
    QObject::connect(
        show, &QPushButton::clicked, &sheet, [&sheet, id] { sheet.showPersonPhotos(id); });
    row->addWidget(show);
    row->addWidget(new HelpButton(
        QStringLiteral("personas"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

QWidget *PersonPage::makeContent(PeopleSheet &sheet, const QUuid &person)
{
    const QList<FaceRef> faces = sheet.personFaces(person);
    // Fetched once before the loop, so that all faces are tested against the same samples.
    const QSet<QByteArray> samples = sheet.sampleSet(person);
    QSet<FaceRef> sampleFaces;
    for (const FaceRef &face : faces) {
        if (sheet.isSampleFace(face, samples))
            sampleFaces.insert(face);
    }
    // Has no parent yet, so the caller must place it in a window or delete it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("personFaces"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (faces.isEmpty()) {
        QLabel *empty = PeopleWidgets::label(
            QStringLiteral("Aún no se ha reconocido a esta persona en estas imágenes. Ve a «Caras "
                           "sin nombre» y asígnale alguna cara."),
            0, false, Tone::secondary, content);
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setWordWrap(true);
        // The label's own margin: a frame's contents margins larger than its size before layout
        // are dropped when it is polished.
        empty->setMargin(40);
        column->addWidget(empty);
    }
    // The grid is added even when there are no faces, below the explanation.
    column->addWidget(new FaceGrid(sheet, faces, sampleFaces, person, 16, content));
    // Takes up the spare height, which keeps the faces at the top of a tall window.
    column->addStretch(1);
    return content;
}
