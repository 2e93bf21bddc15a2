#include "shell/ksjson.h"

namespace tamso {

void TKSJson::Build(const QString& baseAddress) {
    Run = nlohmann::ordered_json::object();
    Run["url"] = nlohmann::ordered_json::object();
    auto& url = Run["url"];
    url["go"] = baseAddress.toStdString();
    // Each derived address is the base plus one "&a=" parameter, read back from "go".
    for (const char* action : {"help", "login", "update"})
        url[action] = Url("go").toStdString() + "&a=" + action;
}

QString TKSJson::Url(std::string_view key) const {
    const std::string name(key);
    if (!Run.is_object() || !Run.contains("url"))
        return {};
    const auto& url = Run.at("url");
    if (!url.is_object() || !url.contains(name))
        return {};
    const auto& value = url.at(name);
    if (!value.is_string())
        return {};
    return QString::fromStdString(value.get<std::string>());
}

} // namespace tamso
