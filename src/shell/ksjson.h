#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string_view>

namespace tamso {

// The service addresses, all derived from one base address:
// Run["url"] = {"go": base, "help": base + "&a=help", "login": base + "&a=login",
//               "update": base + "&a=update"}.
// Built once by the main window when it is created; read-only afterwards.
class TKSJson {
public:
    TKSJson() = default;
    explicit TKSJson(const QString& baseAddress) { Build(baseAddress); }

    // Replaces the table by the one derived from baseAddress.
    void Build(const QString& baseAddress);
    // Run -> "url" -> key as text; the empty text when there is no such string.
    QString Url(std::string_view key) const;

    nlohmann::ordered_json Run = nlohmann::ordered_json::object();
};

} // namespace tamso
