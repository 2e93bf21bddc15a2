#include "routetable.h"

#include "errorpage.h"

#include <algorithm>
#include <array>

namespace tamso::service {

namespace {

// The stock lists are GBK XML: the client decodes every reply with code page 936.
constexpr std::string_view kGbkXml = "text/xml; charset=GBK";
// The industry lists and the manifest are written in ASCII (non-ASCII escaped), so they read the
// same as UTF-8 and as GBK.
constexpr std::string_view kJson = "application/json; charset=utf-8";
constexpr std::string_view kText = "text/plain; charset=utf-8";

constexpr std::string_view kHelpPrefix = "/KS/SDA/help/";
constexpr std::string_view kUpdatePrefix = "/KS/SDA/upd/";
constexpr std::string_view kKeyListSignatureFile = "update/keys.sig";
constexpr std::string_view kUpdateFolderPrefix = "update/";

// The channel's small signed documents beside the manifest, served from update/ by name. A
// document and its signature are always taken from the same publication (pairedWith).
struct UpdateDocument {
    std::string_view name; // under /KS/SDA/upd/
    std::string_view file; // in the content folder
    std::string_view contentType;
    std::string_view pairedWith = {};
};
constexpr std::array kUpdateDocuments = {
    UpdateDocument{"manifest.sig", kSignatureFile, kText, kManifestFile},
    UpdateDocument{"roots", "update/roots", kText},
    UpdateDocument{"keys.json", kKeyListFile, kJson, kKeyListSignatureFile},
    UpdateDocument{"keys.sig", kKeyListSignatureFile, kText, kKeyListFile},
};

// One address of "Go.asp": the values of a, t and d (empty where the address has no such key).
struct GoRoute {
    std::string_view a;
    std::string_view t;
    std::string_view d;
    std::string_view file;
};

constexpr std::array kGoRoutes = {
    GoRoute{"login", "", "", "login.html"},
    GoRoute{"help", "", "", "help/index.html"},
    GoRoute{"update", "", "", kManifestFile},
    GoRoute{"sort", "gg", "0", "moneyflow/gg0.xml"},
    GoRoute{"sort", "gg", "1", "moneyflow/gg1.xml"},
    GoRoute{"sort", "gg", "5", "moneyflow/gg5.xml"},
    GoRoute{"sort", "gg", "10", "moneyflow/gg10.xml"},
    GoRoute{"sort", "gg", "20", "moneyflow/gg20.xml"},
    GoRoute{"sort", "hy", "0", "moneyflow/hy0.json"},
    GoRoute{"sort", "hy", "1", "moneyflow/hy1.json"},
    GoRoute{"sort", "hy", "5", "moneyflow/hy5.json"},
    GoRoute{"sort", "hy", "10", "moneyflow/hy10.json"},
    GoRoute{"sort", "hy", "20", "moneyflow/hy20.json"},
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// The raw value of the first occurrence of key in the query; empty when there is none.
std::string_view queryValue(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        // A key without "=" is no occurrence, as for nginx's $arg_ variables.
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && equalsIgnoringCase(pair.substr(0, equals), key))
            return pair.substr(equals + 1);
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return {};
}

bool isLowerAlnumOrDash(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

} // namespace

const std::vector<FixedDocument>& fixedDocuments() {
    static const std::vector<FixedDocument> documents = [] {
        std::vector<FixedDocument> list;
        for (const GoRoute& route : kGoRoutes) {
            const bool xml = route.file.ends_with(".xml");
            const bool json = route.file.ends_with(".json");
            const std::string_view pair = route.file == kManifestFile ? kSignatureFile : "";
            list.push_back({route.file, xml ? kGbkXml : json ? kJson : kHtmlContentType, pair});
        }
        for (const UpdateDocument& document : kUpdateDocuments)
            list.push_back({document.file, document.contentType, document.pairedWith});
        return list;
    }();
    return documents;
}

std::optional<std::string_view> goDocumentFile(std::string_view rawQuery) {
    if (queryValue(rawQuery, "sn") != "sm")
        return std::nullopt;
    const std::string_view a = queryValue(rawQuery, "a");
    const std::string_view t = queryValue(rawQuery, "t");
    const std::string_view d = queryValue(rawQuery, "d");
    for (const GoRoute& route : kGoRoutes) {
        if (route.a == a && route.t == t && route.d == d)
            return route.file;
    }
    return std::nullopt;
}

std::optional<std::string> assetFile(std::string_view path) {
    if (path.starts_with(kHelpPrefix)) {
        const std::string_view name = path.substr(kHelpPrefix.size());
        if (isHelpAssetName(name))
            return std::string(kHelpFolder) + '/' + std::string(name);
        return std::nullopt;
    }
    if (path.starts_with(kUpdatePrefix)) {
        const std::string_view name = path.substr(kUpdatePrefix.size());
        for (const UpdateDocument& document : kUpdateDocuments)
            if (name == document.name)
                return std::string(document.file);
        if (isUpdateFileName(name))
            return std::string(kUpdateFilesFolder) + '/' + std::string(name);
    }
    return std::nullopt;
}

bool isHelpAssetName(std::string_view name) {
    std::string_view stem;
    if (name.ends_with(".png") || name.ends_with(".css"))
        stem = name.substr(0, name.size() - 4);
    return !stem.empty() && std::all_of(stem.begin(), stem.end(), isLowerAlnumOrDash);
}

bool isUpdateFileName(std::string_view name) {
    return name.size() == 64 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string_view cacheControlOf(std::string_view file) {
    if (file.starts_with(kUpdateFilesFolder) && file.size() > kUpdateFilesFolder.size() &&
        file[kUpdateFilesFolder.size()] == '/')
        return "public, max-age=31536000, immutable";
    if (file.starts_with(kUpdateFolderPrefix))
        return "no-cache";
    return {};
}

std::string_view helpAssetContentType(std::string_view name) {
    return name.ends_with(".css") ? "text/css; charset=utf-8" : "image/png";
}

} // namespace tamso::service
