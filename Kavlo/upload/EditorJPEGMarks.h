#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct _xmlDoc;

// One JPEG file, without a RAW companion, that receives a photo's rating and colour label in its
// own XMP packet before an editor opens it.
struct EditorJPEGJob
{
    QString url;
    // Written as its decimal text.
    int rating = 0;
    // The label's name; none removes the label.
    std::optional<QString> label;

    friend bool operator==(const EditorJPEGJob &, const EditorJPEGJob &) = default;
};

// Sets one simple property of an XMP document as an attribute of its first description element,
// after removing it, in attribute or element form, from every description element; a value of
// none only removes it. The prefix is the one in scope for the namespace on the first description;
// without one, `preferredPrefix` is declared there, or `preferredPrefix` followed by "morvek" when
// that prefix is bound to another namespace. False only when the document has no description
// element (or the prefix cannot be declared).
bool setXMPProperty(_xmlDoc *document, const QString &namespaceURI, const QString &preferredPrefix,
    const QString &name, const std::optional<QString> &value);

// Writes "Rating" and "Label" (XMP basic) into each JPEG's own XMP packet, in the order given:
// the file's packet is edited when it is safe and has a description element, otherwise a fresh
// packet replaces it. Never fails: a file that cannot be written is passed over. After each job,
// written or not, `progress` gets the number of jobs handled so far. Synchronous, on the caller's
// thread: never the main thread.
void writeEditorJPEGMarks(
    const QList<EditorJPEGJob> &jobs, const std::function<void(int handled)> &progress);
