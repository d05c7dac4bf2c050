// Whether a photo satisfies an advanced search, and the photo's search text. Rules are prepared
// once per query (folded texts, read numbers, days, the cut-off of "the last days") so that the
// grid filter, which tests every photo, only compares.

#include "model/SearchQuery.h"

#include "marks/FileKinds.h"
#include "model/PeopleNames.h"
#include "model/Photo.h"
#include "model/SearchWords.h"
#include "model/TextFolding.h"

#include <QDate>
#include <QDateTime>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

// v is about x: within 3 % of x, and never less than 0.005.
bool about(double v, double x)
{
    // A typed 50 accepts about 48.5 to 51.5. For 0.1 the 3 % would be 0.003, so the floor of 0.005
    // applies; it also lets a typed 0 match values next to it.
    return std::abs(v - x) <= std::max(0.03 * std::abs(x), 0.005);
}

// How long a prepared cut-off of "the last days" stays good.
constexpr qint64 kCutOffLifeMSecs = 1000;

} // namespace

// One rule, ready to be tested.
struct CompiledSearchRule
{
    SearchField field = SearchField::anyText;
    SearchOp op = SearchOp::contains;
    SearchFieldKind kind = SearchFieldKind::text;
    // Text rules: the trimmed, folded text.
    QString folded;
    // Number rules: the numbers typed.
    std::optional<double> x;
    // Read only for `between`; without it such a rule matches no photo.
    std::optional<double> y;
    // Date rules: the local days of `date` and `date2`, and the cut-off of lastDays (invalid
    // when the calendar cannot compute one).
    QDate dayA;
    QDate dayB;
    qint64 days = 1;
    QDateTime cutOff;
    // Choice rules.
    QString choice;
    // Stays empty when the choice is not a UUID. The rule then matches no photo, and with
    // isNotChoice every photo.
    std::optional<QUuid> person;

    static CompiledSearchRule make(const SearchRule &rule);
    bool matches(const Photo &photo) const;
};

// A whole query made ready for testing, shared through SearchQuery::prepared. `source` and `all`
// record what it was made from, while `rules` holds only the complete rules, so the two lists can
// differ in length.
struct CompiledSearchQuery
{
    // Holding this list keeps its data alive, so an edited rule list cannot end up at the same
    // address and pass for the old one.
    QList<SearchRule> source;
    bool all = true;
    QList<CompiledSearchRule> rules;
    // Milliseconds since the epoch; it matters only when hasLastDays is set.
    qint64 madeAt = 0;
    bool hasLastDays = false;
};

// Fills only the members that the rule's kind reads and leaves the others at their defaults. It
// does not ask whether the rule is complete: a number that cannot be read leaves `x` or `y` empty,
// which matches() turns into no match.
CompiledSearchRule CompiledSearchRule::make(const SearchRule &rule)
{
    CompiledSearchRule compiled;
    compiled.field = rule.field;
    compiled.op = rule.op;
    compiled.kind = SearchFields::kind(rule.field);
    switch (compiled.kind) {
    case SearchFieldKind::text:
        // Photo values that are not plain ASCII go through the same folding, so both sides are
        // compared in one form.
        compiled.folded = foldedForSearch(trimmedOfSpacesAndTabs(rule.text));
        break;
    case SearchFieldKind::number:
        compiled.x = parseSearchNumber(rule.text);
        if (rule.op == SearchOp::between)
            compiled.y = parseSearchNumber(rule.text2);
        break;
    case SearchFieldKind::date:
        compiled.dayA = rule.date.toDateTime().date();
        compiled.dayB = rule.date2.toDateTime().date();
        // Counts below 2 become 1. A stored zero or negative count would otherwise put the cut-off
        // at this moment or in the future.
        compiled.days = rule.days >= 2 ? rule.days : 1;
        // Counts back from the current time of day, not from midnight: with 7 days at 15:00, a
        // photo taken seven days ago at 14:00 is already out.
        if (rule.op == SearchOp::lastDays)
            compiled.cutOff = QDateTime::currentDateTime().addDays(-compiled.days);
        break;
    case SearchFieldKind::choice:
        compiled.choice = rule.choice;
        if (rule.field == SearchField::person) {
            const QUuid id = QUuid::fromString(rule.choice);
            if (!id.isNull())
                compiled.person = id;
        }
        break;
    }
    return compiled;
}

namespace {

// Collects the values a text operator is tried on; several values, as with file names or keywords,
// match when one of them does. The first switch serves the fields that need no metadata and
// returns at once. The other fields give an empty list when the photo has no metadata, and an
// unset text is not added, so both cases count as empty in matches().
QStringList textValues(SearchField field, const Photo &photo)
{
    QStringList values;
    const auto add = [&values](const std::optional<QString> &value) {
        if (value)
            values.append(*value);
    };
    switch (field) {
    case SearchField::anyText:
        return { photo.searchText() };
    case SearchField::fileName:
        // Keeps what follows the last slash. Without a slash lastIndexOf() gives -1, so the cut
        // starts at 0 and the whole text stays.
        for (const QString &file : photo.files())
            values.append(file.mid(file.lastIndexOf(QLatin1Char('/')) + 1));
        return values;
    case SearchField::folderName:
        return { photo.dirPath() };
    default:
        break;
    }
    const std::optional<PhotoMeta> &meta = photo.meta();
    if (!meta)
        return values;
    switch (field) {
    case SearchField::headline:
        add(meta->headline);
        break;
    case SearchField::title:
        add(meta->title);
        break;
    case SearchField::caption:
        add(meta->caption);
        break;
    case SearchField::event:
        add(meta->event);
        break;
    case SearchField::city:
        add(meta->city);
        break;
    case SearchField::country:
        add(meta->country);
        break;
    case SearchField::artist:
        add(meta->artist);
        break;
    case SearchField::copyright:
        add(meta->copyright);
        break;
    case SearchField::lens:
        add(meta->lens);
        break;
    case SearchField::serial:
        add(meta->serial);
        break;
    case SearchField::keywords:
        values = meta->keywords;
        break;
    case SearchField::persons:
        values = meta->persons;
        break;
    case SearchField::camera:
        add(meta->cameraName());
        break;
    default:
        break;
    }
    return values;
}

// Gives the photo's value in the unit the rule is typed in; a fileSize() of 12,500,000 becomes
// 12.5. No value means that the photo lacks it, and matches() then fails the rule under every
// operator, so a photo without an ISO value is not found by "at most 400" either.
std::optional<double> numberValue(SearchField field, const Photo &photo)
{
    const std::optional<PhotoMeta> &meta = photo.meta();
    // Takes a pointer to member so that one lambda serves optional members whatever their number
    // type. Both the metadata and the member itself may be unset.
    const auto fromMeta = [&meta](auto member) -> std::optional<double> {
        if (!meta || !((*meta).*member))
            return std::nullopt;
        return double(*((*meta).*member));
    };
    switch (field) {
    case SearchField::shutter:
        return fromMeta(&PhotoMeta::exposure);
    case SearchField::aperture:
        return fromMeta(&PhotoMeta::aperture);
    case SearchField::iso:
        return fromMeta(&PhotoMeta::iso);
    case SearchField::focal:
        return fromMeta(&PhotoMeta::focal);
    case SearchField::bias:
        return fromMeta(&PhotoMeta::bias);
    case SearchField::fileSize:
        return double(photo.fileSize()) / 1000000.0;
    case SearchField::megapixels: {
        if (!meta)
            return std::nullopt;
        // Multiplied as doubles, so large sides cannot overflow an int. 6000 by 4000 gives 24; a
        // zero side gives no value instead of 0, which "at most" would accept.
        const double pixels = double(meta->width) * double(meta->height);
        if (pixels <= 0)
            return std::nullopt;
        return pixels / 1000000.0;
    }
    case SearchField::width:
    case SearchField::height: {
        // The same size decides the orientation choice, so width, height and orientation agree
        // with each other.
        const std::optional<QSize> size = photo.orientedSize();
        if (!size)
            return std::nullopt;
        return double(field == SearchField::width ? size->width() : size->height());
    }
    case SearchField::rating:
        return double(photo.rating());
    default:
        return std::nullopt;
    }
}

QSet<QString> extensions(const Photo &photo)
{
    QSet<QString> set;
    for (const QString &file : photo.files())
        set.insert(FileKinds::lowerExtension(file));
    return set;
}

// Looks at the extensions of all the photo's files together. A photo with a raw file and a JPEG
// matches "raw" and "rawjpg" but not "jpg", which wants a JPEG without a raw file. The later
// choices ignore whatever other files there are, and an unknown choice matches nothing.
bool matchesFileType(const QString &choice, const Photo &photo)
{
    const QSet<QString> exts = extensions(photo);
    const auto has = [&exts](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (exts.contains(QLatin1String(name)))
                return true;
        }
        return false;
    };
    const bool raw = exts.intersects(FileKinds::rawExtensions());
    const bool jpeg = has({ "jpg", "jpeg" });
    if (choice == QLatin1String("raw"))
        return raw;
    if (choice == QLatin1String("rawjpg"))
        return raw && jpeg;
    if (choice == QLatin1String("jpg"))
        return jpeg && !raw;
    if (choice == QLatin1String("dng"))
        return has({ "dng" });
    if (choice == QLatin1String("heic"))
        return has({ "heic", "heif" });
    if (choice == QLatin1String("tiff"))
        return has({ "tif", "tiff" });
    if (choice == QLatin1String("psd"))
        return has({ "psd", "psb" });
    // These ids are the extensions themselves, so no list of names is needed.
    if (choice == QLatin1String("png") || choice == QLatin1String("webp")
        || choice == QLatin1String("avif") || choice == QLatin1String("jxl")) {
        return exts.contains(choice);
    }
    return false;
}

// Answers whether the photo has the choice; matches() turns the answer round for isNotChoice.
// Where data is missing and the answer is false, the negated rule therefore holds: a photo without
// flash data fails both flash choices and passes both negations. In several fields the last return
// serves every id not tested before it.
bool matchesChoice(const CompiledSearchRule &rule, const Photo &photo)
{
    const QString &choice = rule.choice;
    switch (rule.field) {
    case SearchField::flash: {
        const std::optional<PhotoMeta> &meta = photo.meta();
        if (!meta || !meta->flashFired)
            return false;
        return choice == QLatin1String("on") ? *meta->flashFired : !*meta->flashFired;
    }
    case SearchField::fileType:
        return matchesFileType(choice, photo);
    case SearchField::orientation: {
        const std::optional<QSize> size = photo.orientedSize();
        if (!size)
            return false;
        if (choice == QLatin1String("h"))
            return size->width() > size->height();
        if (choice == QLatin1String("v"))
            return size->width() < size->height();
        return size->width() == size->height();
    }
    case SearchField::gps: {
        const std::optional<PhotoMeta> &meta = photo.meta();
        // Both coordinates are needed. A photo with only one of them, or without metadata, counts
        // as not located.
        const bool located = meta && meta->lat && meta->lon;
        return choice == QLatin1String("yes") ? located : !located;
    }
    case SearchField::color:
        // The stored id is the colour class written in decimal digits, so the number is turned
        // into text and not the id into a number.
        return QString::number(int(photo.colorClass())) == choice;
    case SearchField::sharpness:
        if (choice == QLatin1String("sharp"))
            return photo.sharpnessVerdict() == 3;
        if (choice == QLatin1String("blurry"))
            return photo.sharpnessVerdict() == 1;
        if (choice == QLatin1String("eyes"))
            return photo.eyesClosed();
        return photo.sharpnessVerdict() == 0;
    case SearchField::burst:
        // The best mark counts only inside a burst; a photo whose burstCount() is 0 fails here
        // even if it carries the mark.
        if (choice == QLatin1String("best"))
            return photo.burstCount() > 0 && photo.isBurstBest();
        if (choice == QLatin1String("in"))
            return photo.burstCount() > 0;
        return photo.burstCount() == 0;
    case SearchField::person:
        return rule.person && photo.personIDs().contains(*rule.person);
    default:
        return false;
    }
}

} // namespace

// Tests one prepared rule against one photo, taking the path of the rule's kind. Number and date
// rules fail when the photo has no value, whatever the operator. Text and choice rules have
// negated operators, and those hold when the value is missing.
bool CompiledSearchRule::matches(const Photo &photo) const
{
    switch (kind) {
    case SearchFieldKind::text: {
        // Values in plain ASCII are compared without letter case as they stand; the others are
        // folded first. The search text is folded already.
        qsizetype present = 0;
        bool found = false;
        for (const QString &value : textValues(field, photo)) {
            const bool asIs = field == SearchField::anyText || isAscii(value);
            // `v` only points into `value` or `foldedValue`, so the folded text needs a variable
            // that lives until the comparisons below are done.
            const QString foldedValue = asIs ? QString() : foldedForSearch(value);
            const QStringView v = asIs ? QStringView(value) : QStringView(foldedValue);
            // Empty values are skipped before they are counted, so a keyword list holding nothing
            // but empty strings satisfies isEmpty.
            if (v.isEmpty())
                continue;
            ++present;
            // Folded against folded can be compared exactly. A plain ASCII value was left unfolded
            // to save the work, so its letter case has to be ignored here.
            const Qt::CaseSensitivity cs
                = field == SearchField::anyText || !asIs ? Qt::CaseSensitive : Qt::CaseInsensitive;
            switch (op) {
            case SearchOp::contains:
            case SearchOp::notContains:
                found = found || v.contains(folded, cs);
                break;
            case SearchOp::equals:
                found = found || v.compare(folded, cs) == 0;
                break;
            case SearchOp::beginsWith:
                found = found || v.startsWith(folded, cs);
                break;
            default:
                break;
            }
        }
        switch (op) {
        case SearchOp::contains:
        case SearchOp::equals:
        case SearchOp::beginsWith:
            return found;
        // Holds when no value contains the text, so a photo without any value passes too.
        case SearchOp::notContains:
            return !found;
        case SearchOp::isEmpty:
            return present == 0;
        case SearchOp::isNotEmpty:
            return present > 0;
        default:
            return true;
        }
    }
    case SearchFieldKind::number: {
        const std::optional<double> v = numberValue(field, photo);
        if (!v || !x)
            return false;
        switch (op) {
        case SearchOp::eq:
            return about(*v, *x);
        // The tolerance widens the bounds as well: "at least 100" accepts 98.
        case SearchOp::gte:
            return *v >= *x || about(*v, *x);
        case SearchOp::lte:
            return *v <= *x || about(*v, *x);
        case SearchOp::between: {
            if (!y)
                return false;
            // The bounds may be typed in either order: 200 and 100 mean the same as 100 and 200.
            // Each end has its own tolerance, so 98 and 205 both pass.
            const double lo = std::min(*x, *y);
            const double hi = std::max(*x, *y);
            return (lo <= *v && *v <= hi) || about(*v, lo) || about(*v, hi);
        }
        default:
            return true;
        }
    }
    case SearchFieldKind::date: {
        const std::optional<PhotoMeta> &meta = photo.meta();
        std::optional<QDateTime> d;
        // A photo without a date in its metadata is judged by the modification time of its file.
        if (meta && meta->date)
            d = meta->date;
        else
            d = photo.fileModified();
        if (!d || !d->isValid())
            return false;
        // This operator compares moments, not days. A cut-off that could not be computed lies too
        // far back for the calendar, so every dated photo passes.
        if (op == SearchOp::lastDays)
            return !cutOff.isValid() || *d >= cutOff;
        // From here on whole local days are compared and the time of day no longer counts. The day
        // itself satisfies neither `before` nor `after`.
        const QDate day = d->toLocalTime().date();
        switch (op) {
        case SearchOp::onDay:
            return day == dayA;
        case SearchOp::before:
            return day < dayA;
        case SearchOp::after:
            return day > dayA;
        case SearchOp::dateBetween:
            // The days may be given in either order, and both ends belong to the range.
            return std::min(dayA, dayB) <= day && day <= std::max(dayA, dayB);
        default:
            return true;
        }
    }
    case SearchFieldKind::choice: {
        const bool m = matchesChoice(*this, photo);
        return op == SearchOp::isNotChoice ? !m : m;
    }
    }
    return true;
}

// Prepares the rule afresh on each call and does not check that it is complete. For testing many
// photos use SearchQuery::matches(), which keeps the prepared rules and skips incomplete ones.
bool SearchRule::matches(const Photo &photo) const
{
    return CompiledSearchRule::make(*this).matches(photo);
}

// Prepares the rules if the kept ones no longer fit, then tests them until one settles the answer.
// It writes `prepared` without a lock although it is const, hence the main thread rule. Preparing
// only when needed matters because a grid filter calls this once per photo.
bool SearchQuery::matches(const Photo &photo) const
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The address and size of the list's data tell whether the rules changed, without comparing
    // them: `source` shares that data, so an edit of `rules` has to detach and gets another
    // address. An equal list built separately is merely prepared again. Time alone makes a
    // preparation stale only when it holds a lastDays cut-off, which is made again once it is over
    // a second old.
    const bool stale = !prepared || prepared->all != all
        || prepared->source.constData() != rules.constData()
        || prepared->source.size() != rules.size()
        || (prepared->hasLastDays && now - prepared->madeAt > kCutOffLifeMSecs);
    if (stale) {
        auto compiled = std::make_shared<CompiledSearchQuery>();
        // Shares the data instead of copying the rules; the address test above depends on this.
        compiled->source = rules;
        compiled->all = all;
        compiled->madeAt = now;
        for (const SearchRule &rule : rules) {
            if (!rule.isComplete())
                continue;
            compiled->rules.append(CompiledSearchRule::make(rule));
            compiled->hasLastDays = compiled->hasLastDays || rule.op == SearchOp::lastDays;
        }
        // A new object replaces the old one, which copies of this query may still be using.
        prepared = std::move(compiled);
    }
    const QList<CompiledSearchRule> &active = prepared->rules;
    if (active.isEmpty())
        return true;
    for (const CompiledSearchRule &rule : active) {
        const bool holds = rule.matches(photo);
        if (all && !holds)
            return false;
        if (!all && holds)
            return true;
    }
    // No rule settled it. With `all` that means none failed, so the answer is true; otherwise none
    // held and it is false.
    return all;
}

// ---- The photo's search text ----------------------------------------------------------------

namespace {

constexpr size_t kCacheLine = 64;

// Asks the processor to load the bytes before they are read, one request per cache line: 130 bytes
// take three, at offsets 0, 64 and 128. It is only a hint, changes no result and does nothing for
// size 0.
void prefetchBytes(const void *start, size_t size)
{
    const char *bytes = static_cast<const char *>(start);
    for (size_t offset = 0; offset < size; offset += kCacheLine)
        __builtin_prefetch(bytes + offset);
}

void prefetchText(const QString &text)
{
    prefetchBytes(text.constData(), size_t(text.size()) * sizeof(QChar));
}

void prefetchText(const std::optional<QString> &text)
{
    if (text)
        prefetchText(*text);
}

// Loads the array of strings first, because each string must be read to learn where its characters
// are.
void prefetchTexts(const QStringList &texts)
{
    prefetchBytes(texts.constData(), size_t(texts.size()) * sizeof(QString));
    for (const QString &text : texts)
        prefetchText(text);
}

} // namespace

// Loads the members that prefetchSearchTexts() has to read to find the texts. Run this first, with
// some other work between the two, or the second call waits for memory itself.
void Photo::prefetchSearchFields() const
{
    __builtin_prefetch(&m_url);
    __builtin_prefetch(&m_files);
    __builtin_prefetch(&m_searchCache);
    prefetchBytes(&m_meta, sizeof(m_meta));
}

void Photo::prefetchSearchTexts() const
{
    // With the search text made, searchText() reads nothing else, so the separate texts are not
    // worth loading.
    if (m_searchCache) {
        prefetchText(*m_searchCache);
        return;
    }
    prefetchText(m_url);
    prefetchTexts(m_files);
    if (!m_meta)
        return;
    for (const std::optional<QString> *value : { &m_meta->title, &m_meta->headline,
             &m_meta->caption, &m_meta->event, &m_meta->city, &m_meta->country, &m_meta->artist,
             &m_meta->copyright, &m_meta->make, &m_meta->model, &m_meta->lens })
        prefetchText(*value);
    prefetchTexts(m_meta->keywords);
    prefetchTexts(m_meta->persons);
}

// Makes the folded text that anyText rules search and keeps it in m_searchCache. Later calls
// return it unchecked, so a change to the files, metadata, person ids or known names shows only
// after the cache is reset. The parts are gathered as views first and joined afterwards, which
// avoids a copy of each.
QString Photo::searchText() const
{
    if (m_searchCache)
        return *m_searchCache;
    // The parts, folded straight into one text; the names of people and the camera are the
    // only parts made afresh, and are kept here while the text is made.
    const std::optional<QString> camera = m_meta ? m_meta->cameraName() : std::nullopt;
    // The views in `parts` will point into these strings, so the list must be finished before the
    // first view is taken and must live until the text is joined.
    QStringList names;
    for (const QUuid &person : m_personIDs) {
        if (std::optional<QString> name = PeopleNames::shared().name(person))
            names.append(std::move(*name));
    }
    QVarLengthArray<QStringView, 32> parts;
    for (const QString &file : m_files)
        parts.append(QStringView(file).sliced(file.lastIndexOf(QLatin1Char('/')) + 1));
    // Only the folder's own name is searched, not its path: "/a/trip/x.jpg" gives the folder
    // "/a/trip" and the part "trip". A file at the root or without a slash gives an empty part.
    const qsizetype slash = m_url.lastIndexOf(QLatin1Char('/'));
    const QStringView folder = slash > 0 ? QStringView(m_url).first(slash) : QStringView();
    parts.append(folder.sliced(folder.lastIndexOf(QLatin1Char('/')) + 1));
    if (m_meta) {
        for (const std::optional<QString> *value :
            { &m_meta->title, &m_meta->headline, &m_meta->caption, &m_meta->event, &m_meta->city,
                &m_meta->country, &m_meta->artist, &m_meta->copyright, &camera, &m_meta->lens }) {
            if (*value)
                parts.append(**value);
        }
        for (const QString &keyword : m_meta->keywords)
            parts.append(keyword);
        for (const QString &person : m_meta->persons)
            parts.append(person);
    }
    for (const QString &name : std::as_const(names))
        parts.append(name);

    // Keeps neighbouring parts apart, so that "romaitalia" does not match a city "Roma" followed
    // by "Italia".
    const QLatin1String separator(" | ");
    qsizetype length = 0;
    for (const QStringView part : parts)
        length += part.size() + separator.size();
    QString text;
    text.reserve(length);
    bool folded = true;
    // Stops at the first part that cannot be folded on its own; the text begun so far is then
    // thrown away below.
    for (qsizetype i = 0; i < parts.size() && folded; ++i) {
        if (i > 0)
            text.append(separator);
        folded = appendFoldedForSearch(text, parts[i]);
    }
    if (!folded) {
        // A part in another script: the whole text is folded at once.
        text.clear();
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                text.append(separator);
            text.append(parts[i]);
        }
        text = foldedForSearch(text);
    }
    m_searchCache = std::move(text);
    return *m_searchCache;
}
