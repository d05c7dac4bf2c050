/*
 * Shows the sheet's clusters of faces as sections, each a header row over a grid, and turns the
 * row's controls into calls on the sheet. The marks are shared state in sheet.picked(); a group's
 * actions read them when they are triggered, so they act on what is marked then. Naming goes
 * through the sheet as well: the menu sets the name and the cluster being named, and a header
 * built after that shows the name field in place of the menu. Apart from the menu's title and
 * items and the text of the name field, the widgets stay as they were built.
 */
#include "people/ui/UnnamedFacesPage.h"

#include "model/CoreState.h"
#include "people/PeopleLibrary.h"
#include "people/PeopleState.h"
#include "people/ui/FaceGrid.h"
#include "people/ui/NameField.h"
#include "people/ui/PeopleSheet.h"
#include "people/ui/PeopleWidgets.h"
#include "views/common/HelpButton.h"
#include "views/common/PlainText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using PeopleWidgets::Tone;

namespace {

// The faces of the group that are marked, in the group's order.
QList<FaceRef> markedFaces(const PeopleSheet &sheet, const QList<FaceRef> &group)
{
    QList<FaceRef> marked;
    // Picked faces outside this group are passed over, so marks in one group change neither the
    // title nor the actions of another.
    for (const FaceRef &face : group) {
        if (sheet.picked().contains(face))
            marked.append(face);
    }
    return marked;
}

// What the group's actions act on: its marked faces, else all of them.
QList<FaceRef> targetFaces(const PeopleSheet &sheet, const QList<FaceRef> &group)
{
    const QList<FaceRef> marked = markedFaces(sheet, group);
    // With 2 of 5 faces marked the result is those 2; with none marked, or marks only in other
    // groups, it is all 5.
    return marked.isEmpty() ? group : marked;
}

// Builds the row above a group's grid. `position` is the group's index in sheet.clusters() and is
// what tells the sheet which group is being named. The handlers copy `group`, because the
// reference points into the sheet's own list and they outlive this call.
QWidget *groupHeader(PeopleSheet &sheet, int position, const QList<FaceRef> &group, QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("groupHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QLabel *count = PeopleWidgets::label(
        UnnamedFacesPage::countText(int(group.size())), 12, true, Tone::primary, header);
    count->setObjectName(QStringLiteral("groupCount"));
    row->addWidget(count);

    // When no group is being named the value is empty and equals no position, so every group gets
    // the menu.
    if (sheet.namingCluster() == position) {
        auto *field = new NameField(QStringLiteral("Nombre"), 200, header);
        field->setObjectName(QStringLiteral("namingField"));
        field->setText(sheet.newName());
        QObject::connect(field, &QLineEdit::textEdited, &sheet, &PeopleSheet::setNewName);
        // Brings in names set elsewhere; the comparison keeps the cursor in place when the change
        // came from typing in this field.
        QObject::connect(&sheet, &PeopleSheet::newNameChanged, field, [field, &sheet] {
            if (field->text() != sheet.newName())
                field->setText(sheet.newName());
        });
        // The target is worked out on submitting, not on building, so faces marked while the name
        // is being typed count. The field and "Crear" share this handler.
        const auto create
            = [&sheet, group] { sheet.createPersonForFaces(targetFaces(sheet, group)); };
        QObject::connect(field, &NameField::submitted, &sheet, create);
        row->addWidget(field);
        QPushButton *make = PeopleWidgets::button(QStringLiteral("Crear"), header);
        make->setObjectName(QStringLiteral("createButton"));
        QObject::connect(make, &QPushButton::clicked, &sheet, create);
        row->addWidget(make);
        QPushButton *cancel = PeopleWidgets::button(QStringLiteral("Cancelar"), header);
        cancel->setObjectName(QStringLiteral("cancelNamingButton"));
        // Only the naming state is reset here; the typed name is blanked when the menu next starts
        // a new person.
        QObject::connect(cancel, &QPushButton::clicked, &sheet,
            [&sheet] { sheet.setNamingCluster(std::nullopt); });
        row->addWidget(cancel);
        field->setFocus();
    } else {
        QPushButton *who = PeopleWidgets::button(
            UnnamedFacesPage::menuTitle(int(markedFaces(sheet, group).size())), header);
        who->setObjectName(QStringLiteral("whoButton"));
        // Keeps the title in step with the marks; the connection ends with the button, which is
        // its context.
        QObject::connect(&sheet, &PeopleSheet::pickedChanged, who, [who, &sheet, group] {
            who->setText(UnnamedFacesPage::menuTitle(int(markedFaces(sheet, group).size())));
        });
        // Parented to the button because setMenu does not take ownership.
        auto *menu = new QMenu(who);
        // The items are made when the menu opens, from the library of that moment.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &sheet, position, group] {
            // Without this, each opening would add the whole list once more below the last one.
            menu->clear();
            menu->addAction(QStringLiteral("Una persona nueva…"), &sheet, [&sheet, position] {
                // Blanked before the naming starts, so that a field built in answer to
                // setNamingCluster does not open with an earlier name.
                sheet.setNewName(QString());
                sheet.setNamingCluster(position);
            });
            const QList<Person> persons = PeopleLibrary::shared().persons();
            if (!persons.isEmpty())
                menu->addSeparator();
            for (const Person &person : persons) {
                // `persons` is local to this handler and gone by the time an item is chosen, so
                // the item keeps its own copy of the id.
                const QUuid id = person.id;
                menu->addAction(PlainText::menuText(person.name), &sheet,
                    [&sheet, group, id] { sheet.assignFaces(targetFaces(sheet, group), id); });
            }
        });
        who->setMenu(menu);
        who->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(who);
    }
    row->addStretch(1);
    return header;
}

} // namespace

// Only 1 takes the singular, so 0 gives "0 caras".
QString UnnamedFacesPage::countText(int faces)
{
    return QString::number(faces)
        + (faces == 1 ? QStringLiteral(" cara") : QStringLiteral(" caras"));
}

QString UnnamedFacesPage::menuTitle(int marked)
{
    if (marked == 0)
        return QStringLiteral("¿Quién es?");
    if (marked == 1)
        return QStringLiteral("¿De quién es la marcada?");
    return QStringLiteral("¿De quién son las %1 marcadas?").arg(QString::number(marked));
}

QWidget *UnnamedFacesPage::makeHeader(PeopleSheet &sheet)
{
    auto *header = new QWidget(&sheet);
    header->setObjectName(QStringLiteral("unnamedHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *block = new QVBoxLayout;
    block->setSpacing(2);
    block->addWidget(
        PeopleWidgets::label(QStringLiteral("Caras sin nombre"), 17, true, Tone::primary, header));
    // The explanation wraps where the buttons leave it too little room.
    QLabel *explanation = PeopleWidgets::label(
        QStringLiteral("Agrupadas por parecido. Ponle nombre a un grupo, o marca solo algunas "
                       "caras y elige a quién pertenecen."),
        0, false, Tone::secondary, header);
    explanation->setWordWrap(true);
    block->addWidget(explanation);
    // The stretch factor hands the spare width to the text, which pushes the buttons to the right
    // edge.
    row->addLayout(block, 1);
    // Looked up only while building: after the first person is created the button appears with the
    // next header.
    if (!PeopleLibrary::shared().persons().isEmpty()) {
        QPushButton *all = PeopleWidgets::button(QStringLiteral("Escribir todos en IPTC"), header);
        all->setObjectName(QStringLiteral("writeAllIptcButton"));
        all->setToolTip(QStringLiteral(
            "Añade a «Personas en la imagen» los nombres reconocidos en cada imagen"));
        // An empty optional in place of an id asks for everyone, where the person page passes one
        // id.
        QObject::connect(all, &QPushButton::clicked, &sheet,
            [&sheet] { sheet.state().people().writePeopleToIPTC(std::nullopt); });
        row->addWidget(all);
    }
    row->addWidget(new HelpButton(
        QStringLiteral("personas"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

QWidget *UnnamedFacesPage::makeContent(PeopleSheet &sheet)
{
    // Returned without a parent, so the caller has to place or delete it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("unnamedGroups"));
    auto *column = new QVBoxLayout(content);
    // A reference to the sheet's list, not a copy: the list must not change until the loop below
    // is done.
    const QList<QList<FaceRef>> &clusters = sheet.clusters();
    if (clusters.isEmpty()) {
        column->setContentsMargins(0, 0, 0, 0);
        // An empty list has two causes, told apart here: no photos are open, or the open ones have
        // no unnamed faces to show.
        QLabel *empty = PeopleWidgets::label(sheet.state().photos().isEmpty()
                ? QStringLiteral("Abre una carpeta con imágenes.")
                : QStringLiteral("No hay caras sin nombre en estas imágenes."),
            0, false, Tone::secondary, content);
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setWordWrap(true);
        // The label's own margin: a frame's contents margins larger than its size before layout
        // are dropped when it is polished.
        empty->setMargin(40);
        column->addWidget(empty);
        column->addStretch(1);
        return content;
    }
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(18);
    for (int position = 0; position < clusters.size(); ++position) {
        const QList<FaceRef> &group = clusters.at(position);
        auto *section = new QWidget(content);
        section->setObjectName(QStringLiteral("group"));
        auto *stack = new QVBoxLayout(section);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(groupHeader(sheet, position, group, section));
        // These faces belong to nobody yet, so the grid gets no sample faces to badge and no
        // person.
        stack->addWidget(new FaceGrid(sheet, group, {}, std::nullopt, 0, section));
        column->addWidget(section);
    }
    column->addStretch(1);
    return content;
}
