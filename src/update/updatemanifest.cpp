/*
 * Parses and writes the update manifest JSON. parseManifest runs readManifest, which walks the
 * document through member, stringMember and countMember. Any failed check calls refuse, which
 * throws ManifestError, and parseManifest catches it in one place and returns the reason, so the
 * reading code needs no error returns. readEntry checks each item of "files" against
 * classifyUpdatePath, isDigestHex and contentUrl. manifestJson writes the same members back
 * through ordered_json, which keeps them in the order they were inserted.
 */
#include "update/updatemanifest.h"

#include "update/updatepaths.h"
#include "update/utctime.h"

#include <nlohmann/json.hpp>

#include <QSet>

#include <limits>
#include <string>

namespace tamso {

namespace {

using Json = nlohmann::ordered_json;

// Thrown only by refuse and caught only in parseManifest.
struct ManifestError {
    QString reason;
};

[[noreturn]] void refuse(const QString& reason) {
    throw ManifestError{reason};
}

QString describe(const std::string& text) {
    return QString::fromStdString(text);
}

// Returns a reference into object; a missing name refuses with text such as `manifest: "version"
// is missing`.
const Json& member(const Json& object, const char* name, const QString& where) {
    const auto it = object.find(name);
    if (it == object.end())
        refuse(where + QStringLiteral(": \"") + QLatin1String(name) +
               QStringLiteral("\" is missing"));
    return *it;
}

QString stringMember(const Json& object, const char* name, const QString& where) {
    const Json& value = member(object, name, where);
    if (!value.is_string())
        refuse(where + QStringLiteral(": \"") + QLatin1String(name) +
               QStringLiteral("\" is not a string"));
    return QString::fromStdString(value.get<std::string>());
}

// JSON numbers written with a fraction or exponent, negative ones and ones beyond 64 bits are
// all refused: sizes and versions are counts.
qint64 countMember(const Json& object, const char* name, const QString& where) {
    const Json& value = member(object, name, where);
    const QString problem = where + QStringLiteral(": \"") + QLatin1String(name) +
                            QStringLiteral("\" is not a non-negative integer");
    // The JSON library stores non-negative integers from text as unsigned, so 18446744073709551615
    // arrives here and is refused for exceeding the qint64 range.
    if (value.is_number_unsigned()) {
        const auto count = value.get<std::uint64_t>();
        if (count > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            refuse(problem);
        return static_cast<qint64>(count);
    }
    // This covers integers stored as signed, so -1 is refused; numbers like 1.0 or 1e3 are neither
    // kind of integer and fall through to refuse.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return value.get<std::int64_t>();
    refuse(problem);
}

ManifestEntry readEntry(const Json& item, qsizetype index) {
    // The label names the item in errors, such as "files[3]: sha256 is not 64 lowercase hex
    // characters".
    const QString where = QStringLiteral("files[%1]").arg(index);
    if (!item.is_object())
        refuse(where + QStringLiteral(" is not an object"));
    ManifestEntry entry;
    entry.path = stringMember(item, "path", where);
    if (classifyUpdatePath(entry.path) == UpdatePathKind::Refused)
        refuse(where + QStringLiteral(": path \"") + entry.path +
               QStringLiteral("\" is not a data file or program update file"));
    entry.size = countMember(item, "size", where);
    entry.sha256 = stringMember(item, "sha256", where);
    if (!isDigestHex(entry.sha256))
        refuse(where + QStringLiteral(": sha256 is not 64 lowercase hex characters"));
    entry.url = stringMember(item, "url", where);
    // The url must be exactly "upd/" plus the digest, so an entry cannot point at content whose
    // address differs from its stated SHA-256.
    if (entry.url != contentUrl(entry.sha256))
        refuse(where + QStringLiteral(": url is not \"") + contentUrl(entry.sha256) +
               QStringLiteral("\""));
    return entry;
}

UpdateManifest readManifest(const QByteArray& bytes) {
    Json document;
    try {
        // Syntax errors and invalid UTF-8 raise Json::exception, which is turned into a
        // ManifestError with the library's message.
        document = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& error) {
        refuse(QStringLiteral("not JSON: ") + describe(error.what()));
    }
    if (!document.is_object())
        refuse(QStringLiteral("not a JSON object"));
    const QString top = QStringLiteral("manifest");
    const QString channel = stringMember(document, "channel", top);
    if (channel != QLatin1String(kUpdateChannel))
        refuse(QStringLiteral("channel \"") + channel + QStringLiteral("\" is not \"") +
               QLatin1String(kUpdateChannel) + u'"');
    UpdateManifest manifest;
    manifest.version = countMember(document, "version", top);
    const QString expires = stringMember(document, "expires", top);
    // Anything parseUtcTime does not accept is refused, so manifest.expires is always set from a
    // parsed time.
    const std::optional<QDateTime> expiry = parseUtcTime(expires);
    if (!expiry)
        refuse(QStringLiteral("manifest: \"expires\" is not a UTC time like "
                              "2027-01-31T08:00:00Z"));
    manifest.expires = *expiry;
    const Json& files = member(document, "files", top);
    if (!files.is_array())
        refuse(QStringLiteral("manifest: \"files\" is not an array"));
    QSet<QString> seen;
    for (const Json& item : files) {
        // The current size of files equals the item's position, because every earlier item was
        // either appended or caused a refusal.
        ManifestEntry entry = readEntry(item, static_cast<qsizetype>(manifest.files.size()));
        // Folded so two names one case-insensitive file system cannot tell apart are refused.
        const QString folded = entry.path.toCaseFolded();
        // "Data/a.bin" and "Data/A.BIN" fold to the same text, so the second one is refused as a
        // repeat.
        if (seen.contains(folded))
            refuse(QStringLiteral("path \"") + entry.path + QStringLiteral("\" appears twice"));
        seen.insert(folded);
        manifest.files.push_back(std::move(entry));
    }
    return manifest;
}

} // namespace

ManifestParseResult parseManifest(const QByteArray& bytes) {
    try {
        return {readManifest(bytes), QString()};
    } catch (const ManifestError& error) {
        return {std::nullopt, error.reason};
    }
}

QByteArray manifestJson(const UpdateManifest& manifest) {
    Json files = Json::array();
    for (const ManifestEntry& entry : manifest.files)
        files.push_back(Json{{"path", entry.path.toStdString()},
                             {"size", entry.size},
                             {"sha256", entry.sha256.toStdString()},
                             {"url", entry.url.toStdString()}});
    const Json document{{"channel", kUpdateChannel},
                        {"version", manifest.version},
                        {"expires", formatUtcTime(manifest.expires).toStdString()},
                        {"files", files}};
    // dump(2) indents with two spaces, and a newline is added at the end of the text.
    return QByteArray::fromStdString(document.dump(2) + '\n');
}

QString contentUrl(const QString& sha256) {
    return QStringLiteral("upd/") + sha256;
}

bool isDigestHex(const QString& text) {
    if (text.size() != 64)
        return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

} // namespace tamso
