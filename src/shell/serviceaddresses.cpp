/*
 * Keeps the service addresses as JSON under run["url"]. build writes the base under "go" and
 * derives the others from it, and address looks up a key, giving empty text for anything missing
 * or not a string.
 */
#include "shell/serviceaddresses.h"

namespace tamso {

void ServiceAddresses::build(const QString& baseAddress) {
    // Starting from a fresh object drops every key an earlier build left.
    run = nlohmann::ordered_json::object();
    run["url"] = nlohmann::ordered_json::object();
    auto& url = run["url"];
    url["go"] = baseAddress.toStdString();
    // Each derived address is the base plus one "&a=" parameter, read back from "go".
    for (const char* action : {"help", "login", "update"})
        url[action] = address("go").toStdString() + "&a=" + action;
}

QString ServiceAddresses::address(std::string_view key) const {
    const std::string name(key);
    if (!run.is_object() || !run.contains("url"))
        return {};
    const auto& url = run.at("url");
    if (!url.is_object() || !url.contains(name))
        return {};
    const auto& value = url.at(name);
    if (!value.is_string())
        return {};
    return QString::fromStdString(value.get<std::string>());
}

} // namespace tamso
