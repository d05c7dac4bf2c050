#pragma once

#include "iptc/IPTCCodeList.h"
#include "iptc/IPTCTemplate.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

// The user's IPTC templates, person-code lists, recently written keywords and two settings, kept
// whole in "iptc.json" in the application's support folder and rewritten synchronously (through a
// temporary file) on every change. Main thread only: background work takes copies.
//
// Each setter stores and saves, also when the value is the same; it notifies only on change. A
// change of the code lists rebuilds the code table first. The mutators by id change one record,
// rebuild and save the same way, and ignore an id that no record has.
//
// A document that exists but cannot be read or decoded is not lost: before the first save it is
// renamed aside ("iptc-ilegible-20250314-093012.json", logged); when it cannot be moved, nothing
// is saved over it for the rest of the run.
class IPTCLibrary final : public QObject
{
    Q_OBJECT

public:
    // The application's library, created (read, completed with the default template, saved) on
    // first use.
    static IPTCLibrary &shared();

    // A library read from fileURL() now, as shared() makes it. Tests make their own.
    explicit IPTCLibrary(QObject *parent = nullptr);
    ~IPTCLibrary() override;

    // Where the document lives; its folder is made on every call.
    static QString fileURL();
    // The name the default template writes as author: the account's full name, else the login.
    static QString authorName();
    // "Mis datos de autor": author, credit, "© {año} " and the author, and the usage terms.
    static IPTCTemplate defaultTemplate();

    const QList<IPTCTemplate> &templates() const { return m_templates; }
    void setTemplates(const QList<IPTCTemplate> &templates);
    const QList<IPTCCodeList> &codeLists() const { return m_codeLists; }
    void setCodeLists(const QList<IPTCCodeList> &codeLists);
    const QStringList &recentKeywords() const { return m_recentKeywords; }
    void setRecentKeywords(const QStringList &keywords);
    bool addPersons() const { return m_addPersons; }
    void setAddPersons(bool addPersons);
    const std::optional<QUuid> &ingestTemplate() const { return m_ingestTemplate; }
    void setIngestTemplate(const std::optional<QUuid> &id);

    // Changes the template or list with that id in place, then saves (and rebuilds the codes).
    void updateTemplate(const QUuid &id, const std::function<void(IPTCTemplate &)> &change);
    void updateCodeList(const QUuid &id, const std::function<void(IPTCCodeList &)> &change);

    // Lower-cased code to text, from the enabled lists; not observed.
    const IPTCCodeTable &codes() const { return m_codes; }
    void rebuildCodes();
    // Writes the document; nothing while loading or when an unreadable document could not be
    // moved aside.
    void save();

    // The first template with that id; nothing for no id or an unknown one.
    std::optional<IPTCTemplate> templateWithID(const std::optional<QUuid> &id) const;
    // The keywords just written, then the earlier ones, without case-insensitive repeats, at most
    // 200; nothing happens for no keywords.
    void rememberKeywords(const QStringList &keywords);

    static constexpr int maxRecentKeywords = 200;

Q_SIGNALS:
    void templatesChanged();
    void codeListsChanged();
    void recentKeywordsChanged();
    void addPersonsChanged();
    void ingestTemplateChanged();

private:
    void load();
    QByteArray encoded() const;
    bool moveUnreadableAside(const QString &path);

    QList<IPTCTemplate> m_templates;
    QList<IPTCCodeList> m_codeLists;
    QStringList m_recentKeywords;
    bool m_addPersons = true;
    std::optional<QUuid> m_ingestTemplate;
    bool m_loading = true;
    // An unreadable document is still at the path: saving would overwrite it.
    bool m_blocked = false;
    IPTCCodeTable m_codes;
};
