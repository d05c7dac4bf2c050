#pragma once

#include "settings/ui/HelpWindow.h"
#include "support/QStringPrinter.h"

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <ostream>

// What the help's tests share: readable addresses and texts in failures, the help opened and
// waited for, and a stand-in for the desktop.

inline void PrintTo(const QUrl &url, std::ostream *out)
{
    *out << '<' << url.toString().toStdString() << '>';
}

// Opens the help at a section and waits until its window is the active one.
inline HelpWindow *openHelp(const QString &section)
{
    HelpWindow::open(section);
    HelpWindow *window = HelpWindow::shared();
    if (window) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    return window;
}

// Stands in for the desktop while it lives: the addresses of the given schemes that the
// application hands to QDesktopServices are kept here instead of opening a browser.
class UrlCatcher final : public QObject
{
    Q_OBJECT

public:
    explicit UrlCatcher(const QStringList &schemes)
        : m_schemes(schemes)
    {
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlCatcher() override
    {
        for (const QString &scheme : std::as_const(m_schemes))
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }

private:
    QStringList m_schemes;
};
