// Reading a photo's IPTC values out of its files, and handing them to an image's property
// dictionary.

#include "marks/IPTCData.h"

#include "marks/FileKinds.h"
#include "marks/IPTCTarget.h"
#include "marks/JPEGLayout.h"
#include "marks/XMPPacket.h"
#include "marks/XMPStore.h"
#include "platform/imageio/ImageSource.h"

namespace {

using namespace ImageProperty;

// The fields that the image reader's "{IPTC}" dictionary has, with its key there.
const QList<std::pair<IPTCKey, QLatin1String>> &imageIOKeys()
{
    // Reading and writing share this table: fromImageProperties(), imageIOProperties() and
    // imageIOKey() all go through it, so a field without a pair here is neither taken from an
    // image's dictionary nor put into one.
    static const QList<std::pair<IPTCKey, QLatin1String>> keys {
        { IPTCKey::headline, IPTCHeadline },
        { IPTCKey::title, IPTCObjectName },
        { IPTCKey::caption, IPTCCaptionAbstract },
        { IPTCKey::captionWriter, IPTCWriterEditor },
        { IPTCKey::keywords, IPTCKeywords },
        { IPTCKey::creator, IPTCByline },
        { IPTCKey::creatorTitle, IPTCBylineTitle },
        { IPTCKey::credit, IPTCCredit },
        { IPTCKey::source, IPTCSource },
        { IPTCKey::copyright, IPTCCopyrightNotice },
        { IPTCKey::usageTerms, IPTCRightsUsageTerms },
        { IPTCKey::sublocation, IPTCSubLocation },
        { IPTCKey::city, IPTCCity },
        { IPTCKey::state, IPTCProvinceState },
        { IPTCKey::country, IPTCCountryPrimaryLocationName },
        { IPTCKey::countryCode, IPTCCountryPrimaryLocationCode },
        { IPTCKey::jobId, IPTCOriginalTransmissionReference },
        { IPTCKey::instructions, IPTCSpecialInstructions },
    };
    return keys;
}

bool isJPEG(const QString &path)
{
    // Goes by the extension alone; the file is not opened.
    return FileKinds::jpegExtensions().contains(FileKinds::lowerExtension(path));
}

// The texts of a property value of the image reader: a text, or a list of texts.
std::optional<QStringList> propertyTexts(const QVariant &value, bool *isList)
{
    *isList = false;
    // A single text becomes a list of one with `isList` left false, which lets the caller tell it
    // from a real list that happens to have one item.
    if (value.typeId() == QMetaType::QString)
        return QStringList { value.toString() };
    if (value.typeId() == QMetaType::QStringList) {
        *isList = true;
        return value.toStringList();
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList texts;
        const QVariantList items = value.toList();
        for (const QVariant &item : items) {
            // One item that is not a text makes the whole value unusable; the caller then skips
            // this field and goes on with the others.
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            texts.append(item.toString());
        }
        *isList = true;
        return texts;
    }
    return std::nullopt;
}

// The record of an image's "{IPTC}" dictionary.
IPTCData fromImageProperties(const QVariantMap &iptc)
{
    IPTCData data;
    for (const auto &[key, name] : imageIOKeys()) {
        const auto it = iptc.constFind(name);
        if (it == iptc.cend())
            continue;
        bool isList = false;
        const std::optional<QStringList> texts = propertyTexts(*it, &isList);
        if (!texts)
            continue;
        if (key == IPTCKey::keywords) {
            // One dataset that holds several keywords ("uno, dos") is split at the commas;
            // several datasets are kept as they are.
            if (texts->size() == 1)
                data.setList(key, texts->first().split(QLatin1Char(','), Qt::SkipEmptyParts));
            else
                data.setList(key, *texts);
            continue;
        }
        // first() is reached only when `isList` is false, and then there is exactly one text. A
        // list is joined, so "Ana" and "Luis" become "Ana; Luis", the form that
        // imageIOProperties() cuts at ";" again for the creator. An empty list joins to an empty
        // text, which setText() does not store.
        const QString value = isList ? texts->join(QStringLiteral("; ")) : texts->first();
        data.setText(key, value);
    }
    return data;
}

} // namespace

// The order of the three blocks is the order of precedence, decided field by field. Lists are not
// combined: keywords "mar" in the sidecar and "sol" in the packet give just "mar", while a
// headline found only in the packet is still taken.
IPTCData IPTCData::load(const IPTCTarget &target)
{
    IPTCData result;
    if (!target.primary.isEmpty()) {
        if (const std::optional<QString> sidecar
            = XMPStore::existingSidecar(IPTCTarget::sidecarPath(target.primary))) {
            if (const std::optional<QByteArray> bytes = XMPStore::readFile(*sidecar)) {
                // `document` owns the tree that fromXMP() reads through a raw pointer, so it has
                // to live until that call returns. A null document leaves the record as it was.
                const XMLDocument document = xmpDocument(*bytes);
                if (document)
                    result = fromXMP(document.get());
            }
        }
    }

    // The first JPEG in the order of `target.files` supplies both the packet and the image
    // properties; later ones are not read.
    QString jpeg;
    for (const QString &file : target.files) {
        if (isJPEG(file)) {
            jpeg = file;
            break;
        }
    }
    if (!jpeg.isEmpty()) {
        if (const std::optional<QByteArray> packet = readJPEGXMP(jpeg)) {
            const XMLDocument document = xmpDocument(*packet);
            if (document)
                result = result.fillingEmpty(fromXMP(document.get()));
        }
    }

    // Without a JPEG the primary file is asked instead, so a photo with no JPEG can still supply
    // an IPTC block. With neither path there is nothing to open.
    const QString imageFile = jpeg.isEmpty() ? target.primary : jpeg;
    if (!imageFile.isEmpty()) {
        if (const std::unique_ptr<ImageSource> source
            = ImageSource::createForProperties(imageFile)) {
            if (const std::optional<ImagePropertyDictionary> properties = source->properties(0)) {
                const QVariant iptc = properties->value(IPTCDictionary);
                // An image without this dictionary gives an invalid value, which fails the type
                // test and adds nothing.
                if (iptc.typeId() == QMetaType::QVariantMap)
                    result = result.fillingEmpty(fromImageProperties(iptc.toMap()));
            }
        }
    }
    return result;
}

ImagePropertyDictionary IPTCData::imageIOProperties() const
{
    // A field without a value gets no entry, so the dictionary alone cannot tell a cleared field
    // from one that was not asked for. That is why save() passes the list of names beside it.
    ImagePropertyDictionary properties;
    for (const auto &[key, name] : imageIOKeys()) {
        if (key == IPTCKey::keywords) {
            const QStringList keywords = listValue(key);
            if (!keywords.isEmpty())
                properties.insert(name, keywords);
            continue;
        }
        const QString value = textValue(key);
        if (isSpaceBlankText(value))
            continue;
        // The record keeps the creators in one text, but the dictionary takes them as a list:
        // "Ana; Luis" goes out as "Ana" and "Luis".
        if (key == IPTCKey::creator) {
            QStringList names;
            const QStringList pieces = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString &piece : pieces)
                names.append(trimmingSpaces(piece));
            properties.insert(name, names);
            continue;
        }
        properties.insert(name, value);
    }
    return properties;
}

std::optional<QLatin1String> IPTCData::imageIOKey(IPTCKey key)
{
    // Nothing found means that save() adds no name for the key, so a save of such keys alone
    // leaves the JPEG's Photoshop resources without an edit.
    for (const auto &[field, name] : imageIOKeys()) {
        if (field == key)
            return name;
    }
    return std::nullopt;
}
