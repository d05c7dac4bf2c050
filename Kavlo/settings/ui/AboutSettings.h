#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QAbstractButton;
class QLabel;

// The settings pane that presents the application: its icon, its name, the version running, the
// maker, a link to the maker's site (opened in the browser) and the "©" notice at the foot.
// Nothing in it is stored.
class AboutSettings final : public QWidget
{
    Q_OBJECT

public:
    explicit AboutSettings(QWidget *parent = nullptr);

    // "Versión " and the application's version, or "—" when it has none.
    static QString versionText();
    // The maker's site, the domain its link shows, and the notice line; fixed when Kavlo is
    // built.
    static QUrl siteAddress();
    static QString siteLabel();
    static QString notice();

    QLabel *iconLabel() const { return m_icon; }
    QLabel *versionLabel() const { return m_version; }
    QAbstractButton *siteLink() const { return m_site; }
    QLabel *noticeLabel() const { return m_notice; }

private:
    QLabel *m_icon = nullptr;
    QLabel *m_version = nullptr;
    QAbstractButton *m_site = nullptr;
    QLabel *m_notice = nullptr;
};
