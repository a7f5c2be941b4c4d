#include "tests/web/LocalOnlyInterceptor.h"

#include <QWebEngineUrlRequestInfo>

namespace {

bool sameSite(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(80) == b.port(80);
}

} // namespace

LocalOnlyInterceptor::LocalOnlyInterceptor(const QUrl& builtInSite, const QUrl& siteStandIn)
    : m_builtInSite(builtInSite), m_standIn(siteStandIn)
{
}

void LocalOnlyInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    std::lock_guard lock(m_mutex);
    m_requested << url.toString();
    if (url.host() == QLatin1String("127.0.0.1"))
        return;
    if (m_standIn.isValid() && sameSite(url, m_builtInSite)) {
        QUrl target = m_standIn;
        target.setPath(url.path());
        target.setQuery(url.query());
        info.redirect(target);
        return;
    }
    m_blocked << url.toString();
    info.block(true);
}

QStringList LocalOnlyInterceptor::requested() const
{
    std::lock_guard lock(m_mutex);
    return m_requested;
}

QStringList LocalOnlyInterceptor::blocked() const
{
    std::lock_guard lock(m_mutex);
    return m_blocked;
}
