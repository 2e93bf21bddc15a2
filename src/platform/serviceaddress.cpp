/*
 * Checks a user-given service base address and builds money-flow list addresses from a checked
 * base. parseServiceBase tests validity, scheme, host, port, user name and then the exact endpoint
 * path and query, in that order. It stops at the first failure and reports it through the optional
 * error text. moneyFlowAddress copies only the base's scheme, host and port.
 */
#include "platform/serviceaddress.h"

#include "platform/webaddress.h"

namespace tamso {

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

std::optional<QUrl> parseServiceBase(const QString& text, QString* error) {
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) {
        setError(error, QStringLiteral("\"%1\" is not a valid address").arg(text));
        return std::nullopt;
    }
    if (!isWebScheme(url)) {
        setError(error, QStringLiteral("\"%1\" is not an http or https address").arg(text));
        return std::nullopt;
    }
    if (url.host().isEmpty()) {
        setError(error, QStringLiteral("\"%1\" names no host").arg(text));
        return std::nullopt;
    }
    // port() is -1 when the text names no port, so only an explicit ":0" is refused here.
    if (url.port() == 0) {
        setError(error, QStringLiteral("\"%1\" names port 0").arg(text));
        return std::nullopt;
    }
    if (!url.userInfo().isEmpty()) {
        setError(error, QStringLiteral("\"%1\" holds a user name").arg(text));
        return std::nullopt;
    }
    // Compared as written: the other addresses are built by appending to this text.
    const QString endpoint = QString::fromLatin1(kServiceEndpoint);
    const QString pathAndQuery = text.mid(text.indexOf(u'/', text.indexOf(u"//") + 2));
    if (pathAndQuery != endpoint) {
        setError(error, QStringLiteral("\"%1\" does not end in the service's endpoint \"%2\" "
                                       "(only the scheme, host and port may be chosen)")
                            .arg(text, endpoint));
        return std::nullopt;
    }
    return url;
}

QUrl moneyFlowAddress(const QUrl& base, MoneyFlowList list, int period) {
    const QString listKey =
        list == MoneyFlowList::Stocks ? QStringLiteral("gg") : QStringLiteral("hy");
    QUrl address;
    address.setScheme(base.scheme());
    address.setHost(base.host());
    address.setPort(base.port());
    address.setPath(QStringLiteral("/KS/SDA/Go.asp"));
    address.setQuery(QStringLiteral("sn=sm&a=sort&t=%1&d=%2").arg(listKey).arg(period));
    return address;
}

} // namespace tamso
