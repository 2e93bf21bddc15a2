#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string_view>

namespace tamso {

// The service addresses, all derived from one base address:
// run["url"] = {"go": base, "help": base + "&a=help", "login": base + "&a=login",
//               "update": base + "&a=update"}.
// Built once by the main window when it is created; read-only afterwards.
class ServiceAddresses {
public:
    ServiceAddresses() = default;
    explicit ServiceAddresses(const QString& baseAddress) { build(baseAddress); }

    // Replaces the table by the one derived from baseAddress.
    void build(const QString& baseAddress);
    // run -> "url" -> key as text; the empty text when there is no such string.
    QString address(std::string_view key) const;

    nlohmann::ordered_json run = nlohmann::ordered_json::object();
};

} // namespace tamso
