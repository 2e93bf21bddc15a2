#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tamso {

// The path and query of the service's endpoint, the same on every host.
inline constexpr char kServiceEndpoint[] = "/KS/SDA/Go.asp?sn=sm";

// The service's base address: an http or https address with a host, an optional port, no user
// name, and exactly the endpoint's path and query, "http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm".
// Every address of the service is this base with one "&a=..." parameter appended (the passport,
// help and update pages, the money-flow lists), so only the scheme, host and port may differ: a
// base of another path, query or with a fragment would make addresses the service does not
// answer. std::nullopt when text is not such a base; error (when given) then says why.
std::optional<QUrl> parseServiceBase(const QString& text, QString* error = nullptr);

// The two lists of the money-flow service.
enum class MoneyFlowList { Stocks = 1, Industries = 2 };

// The periods the money-flow service answers for: 0 real time, else the last 1, 5, 10 or 20
// trading days.
inline constexpr int kMoneyFlowPeriods[] = {0, 1, 5, 10, 20};

// The address of a money-flow list over period days (0 = real time): the base's scheme, host and
// port with "/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=" (stocks) or "...&t=hy&d=" (industries) followed
// by the period in decimal.
QUrl moneyFlowAddress(const QUrl& base, MoneyFlowList list, int period);

} // namespace tamso
