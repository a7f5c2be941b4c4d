// LocalOnlyInterceptor: a panel's requests kept on this machine.
#pragma once

#include <mutex>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

// Keeps a panel's requests on this machine: a request for the built-in vendor
// site goes to `siteStandIn` instead (same path and query), a request for
// 127.0.0.1 goes through, and any other is blocked. It records the address of
// every request as the page asked for it.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit LocalOnlyInterceptor(const QUrl& builtInSite, const QUrl& siteStandIn = {});

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    QStringList requested() const;
    QStringList blocked() const;

private:
    QUrl m_builtInSite;
    QUrl m_standIn;
    mutable std::mutex m_mutex;
    QStringList m_requested;
    QStringList m_blocked;
};
