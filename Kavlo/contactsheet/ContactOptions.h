#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class Preferences;

// The choices of a contact sheet, each stored by its case name.
enum class ContactPaper { a4, a3, letter, legal, tabloid };
enum class ContactBackground { white, gray, black };
enum class ContactWMPlace { diagonal, center, bottomRight, page };
enum class ContactPageNumbers { none, center, right };

namespace ContactEnums {

QString rawValue(ContactPaper value);
QString rawValue(ContactBackground value);
QString rawValue(ContactWMPlace value);
QString rawValue(ContactPageNumbers value);
// The case of that name (letter case counts); nothing for another text.
std::optional<ContactPaper> paperFromRaw(const QString &raw);
std::optional<ContactBackground> backgroundFromRaw(const QString &raw);
std::optional<ContactWMPlace> wmPlaceFromRaw(const QString &raw);
std::optional<ContactPageNumbers> pageNumbersFromRaw(const QString &raw);

const QList<ContactPaper> &papers();
const QList<ContactBackground> &backgrounds();
const QList<ContactWMPlace> &wmPlaces();
const QList<ContactPageNumbers> &pageNumbers();

} // namespace ContactEnums

// Everything a contact sheet is made with: paper and page, grid, caption lines, header and
// footer, watermark and the PDF's own settings. A new record holds the defaults. The last
// options used are stored under "cs.options.v2" as JSON with exactly these 32 keys.
struct ContactOptions
{
    ContactPaper paper = ContactPaper::a4;
    bool landscape = false;
    double marginMM = 12;
    ContactBackground background = ContactBackground::white;
    int columns = 5;
    int rows = 0;
    double spacingMM = 4;
    bool squareCells = false;
    bool fillCells = false;
    bool rotateToFit = false;
    double border = 0;
    QString line1 = QStringLiteral("number");
    QString line2 = QStringLiteral("fileName");
    double captionSize = 7.5;
    bool showColor = true;
    bool showStars = true;
    bool fileNumbers = true;
    QString title;
    QString subtitle;
    bool showDate = true;
    bool showCount = true;
    QString logoPath;
    QString footer;
    ContactPageNumbers pageNumbers = ContactPageNumbers::center;
    QString watermark;
    QString wmLogoPath;
    ContactWMPlace wmPlace = ContactWMPlace::diagonal;
    double wmSize = 11;
    double wmOpacity = 0.35;
    bool highQuality = false;
    bool preventCopy = false;
    bool openWhenDone = true;

    static constexpr auto storageKey = "cs.options.v2";

    QJsonObject toJson() const;
    // Strict: every key present with a value of its kind (an integer field refuses a fraction),
    // every choice one of its cases; other keys are ignored. Nothing when anything fails.
    static std::optional<ContactOptions> fromJson(const QJsonObject &object);

    // The stored options, or the defaults when none are stored or they do not decode (the
    // stored value then stays until the next save). A watermark that is only the former default
    // text "© Morvek" (with blanks around it) comes back empty.
    static ContactOptions load(const Preferences &preferences);
    static ContactOptions load();
    // Replaces the stored options; a record with a number JSON cannot carry (not finite) is
    // not stored, and the stored options stay.
    void save(Preferences &preferences) const;
    void save() const;

    friend bool operator==(const ContactOptions &, const ContactOptions &) = default;
};

// A named set of contact-sheet options. The user's own are stored as one JSON array under
// "cs.presets"; the built-in ones are made afresh, with new ids, at every call.
struct ContactPreset
{
    QUuid id;
    QString name;
    ContactOptions options;

    static constexpr auto storageKey = "cs.presets";

    QJsonObject toJson() const;
    static std::optional<ContactPreset> fromJson(const QJsonObject &object);

    // The stored list; empty when nothing is stored or any element does not decode.
    static QList<ContactPreset> loadAll(const Preferences &preferences);
    static QList<ContactPreset> loadAll();
    // Replaces the stored list; nothing is stored when any template holds a number JSON cannot
    // carry.
    static void saveAll(const QList<ContactPreset> &presets, Preferences &preferences);
    static void saveAll(const QList<ContactPreset> &presets);
    static QList<ContactPreset> builtIns();

    friend bool operator==(const ContactPreset &, const ContactPreset &) = default;
};
