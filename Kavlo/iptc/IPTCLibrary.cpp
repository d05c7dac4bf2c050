#include "iptc/IPTCLibrary.h"

#include "iptc/IPTCJson.h"
#include "marks/JsonText.h"
#include "marks/XMPStore.h"
#include "platform/files/AtomicFile.h"
#include "platform/paths/AppPaths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString kFileName = QStringLiteral("iptc.json");

struct LibraryFile
{
    QList<IPTCTemplate> templates;
    QList<IPTCCodeList> codeLists;
    QStringList recentKeywords;
    bool addPersons = true;
    std::optional<QUuid> ingestTemplate;
};

template<typename Record> std::optional<QList<Record>> records(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<Record> result;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array) {
        const std::optional<Record> record
            = item.isObject() ? Record::fromJson(item.toObject()) : std::nullopt;
        if (!record)
            return std::nullopt;
        result.append(*record);
    }
    return result;
}

// The whole document, or nothing when any part of it is missing or of the wrong kind.
std::optional<LibraryFile> decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto templates = records<IPTCTemplate>(object.value(QLatin1String("templates")));
    const auto codeLists = records<IPTCCodeList>(object.value(QLatin1String("codeLists")));
    const QJsonValue recent = object.value(QLatin1String("recentKeywords"));
    const QJsonValue addPersons = object.value(QLatin1String("addPersons"));
    const QJsonValue ingest = object.value(QLatin1String("ingestTemplate"));
    if (!templates || !codeLists || !recent.isArray() || !addPersons.isBool())
        return std::nullopt;
    LibraryFile file { *templates, *codeLists, {}, addPersons.toBool(), std::nullopt };
    const QJsonArray keywords = recent.toArray();
    for (const QJsonValue &keyword : keywords) {
        if (!keyword.isString())
            return std::nullopt;
        file.recentKeywords.append(keyword.toString());
    }
    if (!ingest.isUndefined() && !ingest.isNull()) {
        file.ingestTemplate = IPTCJson::uuid(ingest);
        if (!file.ingestTemplate)
            return std::nullopt;
    }
    return file;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

template<typename Record> void appendRecords(QByteArray &out, const QList<Record> &list)
{
    out += '[';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += ',';
        out += compact(list.at(i).toJson());
    }
    out += ']';
}

} // namespace

IPTCLibrary &IPTCLibrary::shared()
{
    static IPTCLibrary library;
    return library;
}

IPTCLibrary::IPTCLibrary(QObject *parent)
    : QObject(parent)
{
    load();
}

IPTCLibrary::~IPTCLibrary() = default;

QString IPTCLibrary::fileURL()
{
    const QString folder = AppPaths::appSupportDir();
    AppPaths::ensureDir(folder);
    return folder + QLatin1Char('/') + kFileName;
}

QString IPTCLibrary::authorName()
{
    if (const passwd *account = ::getpwuid(::getuid())) {
        const QString gecos = QString::fromLocal8Bit(account->pw_gecos ? account->pw_gecos : "");
        const QString fullName = gecos.section(QLatin1Char(','), 0, 0).trimmed();
        if (!fullName.isEmpty())
            return fullName;
        const QString login = QString::fromLocal8Bit(account->pw_name ? account->pw_name : "");
        if (!login.isEmpty())
            return login;
    }
    return QString::fromLocal8Bit(qgetenv("USER"));
}

IPTCTemplate IPTCLibrary::defaultTemplate()
{
    const QString author = authorName();
    IPTCTemplate mine { QUuid::createUuid(), QStringLiteral("Mis datos de autor"), {},
        IPTCListMode::add };
    mine.data.setText(IPTCKey::creator, author);
    mine.data.setText(IPTCKey::credit, author);
    mine.data.setText(IPTCKey::copyright, QStringLiteral("© {año} ") + author);
    mine.data.setText(IPTCKey::usageTerms, QStringLiteral("Prohibido su uso sin autorización"));
    return mine;
}

void IPTCLibrary::load()
{
    const QString path = fileURL();
    bool unreadable = false;
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        QFile file(path);
        const std::optional<LibraryFile> stored
            = file.open(QIODevice::ReadOnly) ? decode(file.readAll()) : std::nullopt;
        if (stored) {
            setTemplates(stored->templates);
            setCodeLists(stored->codeLists);
            setRecentKeywords(stored->recentKeywords);
            setAddPersons(stored->addPersons);
            setIngestTemplate(stored->ingestTemplate);
        } else {
            unreadable = true;
        }
    }
    if (m_templates.isEmpty())
        setTemplates({ defaultTemplate() });
    m_loading = false;
    if (unreadable)
        m_blocked = !moveUnreadableAside(path);
    rebuildCodes();
    save();
}

bool IPTCLibrary::moveUnreadableAside(const QString &path)
{
    const QString name = QStringLiteral("iptc-ilegible-")
        + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".json");
    const QString aside = QFileInfo(path).absolutePath() + QLatin1Char('/') + name;
    if (!AtomicFile::renameNoReplace(path, aside)) {
        logFileError(QStringLiteral("iptc.json no se puede leer ni apartar: no se guardará"
                                    " la biblioteca IPTC en esta sesión"));
        return false;
    }
    logFileError(QStringLiteral("iptc.json no se puede leer: apartado como ") + name);
    return true;
}

QByteArray IPTCLibrary::encoded() const
{
    // The record's own key order, compact, as the document has always been written.
    QByteArray out;
    bool first = true;
    out += '{';
    JsonText::appendKey(out, "templates", first);
    appendRecords(out, m_templates);
    JsonText::appendKey(out, "codeLists", first);
    appendRecords(out, m_codeLists);
    JsonText::appendKey(out, "recentKeywords", first);
    out += QJsonDocument(QJsonArray::fromStringList(m_recentKeywords))
               .toJson(QJsonDocument::Compact);
    JsonText::appendKey(out, "addPersons", first);
    out += m_addPersons ? "true" : "false";
    if (m_ingestTemplate) {
        JsonText::appendKey(out, "ingestTemplate", first);
        JsonText::appendString(out, IPTCJson::uuidText(*m_ingestTemplate));
    }
    out += '}';
    return out;
}

void IPTCLibrary::save()
{
    if (m_loading || m_blocked)
        return;
    AtomicFile::write(fileURL(), encoded());
}

void IPTCLibrary::rebuildCodes()
{
    m_codes = codeTable(m_codeLists);
}

void IPTCLibrary::setTemplates(const QList<IPTCTemplate> &templates)
{
    const bool changed = templates != m_templates;
    m_templates = templates;
    save();
    if (changed)
        Q_EMIT templatesChanged();
}

void IPTCLibrary::setCodeLists(const QList<IPTCCodeList> &codeLists)
{
    const bool changed = codeLists != m_codeLists;
    m_codeLists = codeLists;
    rebuildCodes();
    save();
    if (changed)
        Q_EMIT codeListsChanged();
}

void IPTCLibrary::setRecentKeywords(const QStringList &keywords)
{
    const bool changed = keywords != m_recentKeywords;
    m_recentKeywords = keywords;
    save();
    if (changed)
        Q_EMIT recentKeywordsChanged();
}

void IPTCLibrary::setAddPersons(bool addPersons)
{
    const bool changed = addPersons != m_addPersons;
    m_addPersons = addPersons;
    save();
    if (changed)
        Q_EMIT addPersonsChanged();
}

void IPTCLibrary::setIngestTemplate(const std::optional<QUuid> &id)
{
    const bool changed = id != m_ingestTemplate;
    m_ingestTemplate = id;
    save();
    if (changed)
        Q_EMIT ingestTemplateChanged();
}

void IPTCLibrary::updateTemplate(const QUuid &id, const std::function<void(IPTCTemplate &)> &change)
{
    QList<IPTCTemplate> templates = m_templates;
    for (IPTCTemplate &record : templates) {
        if (record.id == id) {
            change(record);
            setTemplates(templates);
            return;
        }
    }
}

void IPTCLibrary::updateCodeList(const QUuid &id, const std::function<void(IPTCCodeList &)> &change)
{
    QList<IPTCCodeList> lists = m_codeLists;
    for (IPTCCodeList &list : lists) {
        if (list.id == id) {
            change(list);
            setCodeLists(lists);
            return;
        }
    }
}

std::optional<IPTCTemplate> IPTCLibrary::templateWithID(const std::optional<QUuid> &id) const
{
    if (!id)
        return std::nullopt;
    for (const IPTCTemplate &record : m_templates) {
        if (record.id == *id)
            return record;
    }
    return std::nullopt;
}

void IPTCLibrary::rememberKeywords(const QStringList &keywords)
{
    if (keywords.isEmpty())
        return;
    setRecentKeywords(uniquedIgnoringCase(keywords + m_recentKeywords).mid(0, maxRecentKeywords));
}
