#pragma once

#include "platform/shell.h"

#include <QList>
#include <QUrl>

// Records the web sites the program hands to the desktop instead of starting
// a browser, from install() (or construction) until the object goes or
// another sink is set. Only for tests that link zirko_platform.
class OpenedUrls
{
public:
    OpenedUrls() { install(); }
    ~OpenedUrls() { Shell::setOpenSink({}); }
    OpenedUrls(const OpenedUrls &) = delete;
    OpenedUrls &operator=(const OpenedUrls &) = delete;

    void install()
    {
        Shell::setOpenSink([this](const QUrl &url) { m_urls << url; });
    }

    const QList<QUrl> &urls() const { return m_urls; }
    void clear() { m_urls.clear(); }
    bool isEmpty() const { return m_urls.isEmpty(); }
    qsizetype size() const { return m_urls.size(); }
    const QUrl &first() const { return m_urls.first(); }
    const QUrl &last() const { return m_urls.last(); }
    const QUrl &at(qsizetype i) const { return m_urls.at(i); }

private:
    QList<QUrl> m_urls;
};
