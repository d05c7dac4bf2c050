#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class Photo;

// The file number of a name: its last run of ASCII digits, of which at most the last nine count
// (DSC_0412 → 412, IMG_20240512_0533 → 533, DSC_0412-2 → 2, "0007" → 7). None when the name holds
// no ASCII digit; digits of other scripts, and a digit joined to a combining mark, end a run
// like any other character. Contact sheets print this number, and the client's reply names
// photos by it.
std::optional<int> lastNumber(const QString &name);

// One token of a client's message with the photos it designates, in the order of the photo list
// it was matched against; `include` says whether those photos belong to the client's choice.
struct ClientMatch
{
    QUuid id;
    QString token;
    QList<std::shared_ptr<Photo>> photos;
    bool include = true;

    friend bool operator==(const ClientMatch &, const ClientMatch &) = default;
};

// The tokens of a client's message: first the numbers of every range of two to 301 numbers
// ("600-605", "600 – 605"), range after range, then every piece that holds a digit ("0412",
// "DSC_0533", "CR3" of "IMG_1234.CR3"), less the "-" and "_" at its ends, in the order of the
// text. A token whose lower case was already given is dropped.
QStringList clientTokens(const QString &message);

// One match per token, in the order of the tokens: the photos whose base name (the file name
// without its last extension) equals the token without regard to case, else the photos whose
// file number equals the token's, else none. Every match gets a new id and is included.
QList<ClientMatch> matchClientTokens(
    const QStringList &tokens, const QList<std::shared_ptr<Photo>> &photos);
