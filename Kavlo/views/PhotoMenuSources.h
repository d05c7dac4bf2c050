#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class AppState;
class Photo;
class QMenu;

// What the photo context menu lists from features that keep their own records: the upload
// servers, the IPTC templates and the external editors. Each entry is a title and what choosing
// it does with the menu's photos.
namespace PhotoMenuSources {

struct Choice
{
    QString title;
    std::function<void(AppState &state, const QList<std::shared_ptr<Photo>> &photos)> choose;
};

// The upload servers, in the user's order: choosing one queues the photos for it. The upload
// feature keeps the servers; until it lands there are none.
QList<Choice> uploadServers();
// The IPTC templates, in the user's order: choosing one writes it into the photos. The IPTC
// editing feature keeps the templates; until it lands there are none.
QList<Choice> iptcTemplates();
// The content of "Enviar a": one item per external editor that takes the photos, or a line
// saying there is none, then "Volver a buscar editores". Finding editors comes with the
// send-to-editor feature; until then there are none.
void fillSendTo(QMenu &menu, AppState &state, const QList<std::shared_ptr<Photo>> &photos);

} // namespace PhotoMenuSources
