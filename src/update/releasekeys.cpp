/*
 * Reads and writes keys.json and picks the release keys still in force. readList checks the
 * document step by step and stops at the first problem through refuse. parseReleaseKeyList turns
 * that into a reason prefixed "keys.json: ". releaseKeyListJson writes the form readList accepts,
 * and activeReleaseKeys filters a parsed list by time.
 */
#include "update/releasekeys.h"

#include "update/signature.h"
#include "update/trustedkeys.h"
#include "update/updatemanifest.h"
#include "update/utctime.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <string>

namespace tamso {

namespace {

using Json = nlohmann::ordered_json;

// Thrown only by refuse and caught only in parseReleaseKeyList, so no ListError leaves this file.
struct ListError {
    QString reason;
};

[[noreturn]] void refuse(const QString& reason) {
    throw ListError{reason};
}

const Json& member(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end())
        refuse(QStringLiteral("\"%1\" is missing").arg(QLatin1String(name)));
    return *it;
}

QString stringMember(const Json& object, const char* name) {
    const Json& value = member(object, name);
    if (!value.is_string())
        refuse(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(name)));
    return QString::fromStdString(value.get<std::string>());
}

// nlohmann stores a non-negative literal as unsigned, hence two checks. 2^63 is unsigned but above
// qint64's maximum and is refused. -1 is a signed integer below 0 and is refused. A float or
// string falls through to refuse.
qint64 versionOf(const Json& object) {
    const Json& value = member(object, "version");
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(value.get<std::uint64_t>());
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return value.get<std::int64_t>();
    refuse(QStringLiteral("\"version\" is not a non-negative integer"));
}

ReleaseKeyList readList(const QByteArray& bytes) {
    if (bytes.size() > kMaxReleaseKeyListSize)
        refuse(QStringLiteral("larger than %1 bytes").arg(kMaxReleaseKeyListSize));
    Json document;
    try {
        // Parser exceptions become a reason carrying nlohmann's message, so the caller sees no
        // exception.
        document = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& error) {
        refuse(QStringLiteral("not JSON: ") + QString::fromStdString(error.what()));
    }
    if (!document.is_object())
        refuse(QStringLiteral("not a JSON object"));
    if (stringMember(document, "channel") != QLatin1String(kUpdateChannel))
        refuse(QStringLiteral("\"channel\" is not \"%1\"").arg(QLatin1String(kUpdateChannel)));
    ReleaseKeyList list;
    list.version = versionOf(document);
    // The list's expiry may be absent. If it is present it must be a string in UTC form, or the
    // whole list is refused.
    if (document.contains("expires")) {
        const QString expiresText = stringMember(document, "expires");
        const std::optional<QDateTime> expires = parseUtcTime(expiresText);
        if (!expires)
            refuse(QStringLiteral("the list's expiry \"%1\" is not a UTC time like "
                                  "2027-01-31T08:00:00Z")
                       .arg(expiresText));
        list.expires = *expires;
    }
    const Json& keys = member(document, "releaseKeys");
    if (!keys.is_array() || keys.empty() || keys.size() > std::size_t(kMaxReleaseKeys))
        refuse(
            QStringLiteral("\"releaseKeys\" is not an array of 1 to %1 keys").arg(kMaxReleaseKeys));
    for (const Json& item : keys) {
        if (!item.is_object())
            refuse(QStringLiteral("a release key is not an object"));
        // Both members are read before either is checked, so a missing "expires" is reported even
        // when the key is also bad.
        const std::optional<QByteArray> key = parsePublicKey(stringMember(item, "key").toLatin1());
        const QString expiresText = stringMember(item, "expires");
        const std::optional<QDateTime> expires = parseUtcTime(expiresText);
        if (!key)
            refuse(QStringLiteral("a release key is not a base64 public key"));
        if (!expires)
            refuse(QStringLiteral("expiry \"%1\" is not a UTC time like 2027-01-31T08:00:00Z")
                       .arg(expiresText));
        // A linear search is enough, since there are at most kMaxReleaseKeys entries.
        for (const ReleaseKey& earlier : list.keys)
            if (earlier.publicKey == *key)
                refuse(QStringLiteral("a release key is named twice"));
        list.keys.push_back({*key, *expires});
    }
    return list;
}

} // namespace

ReleaseKeyListParse parseReleaseKeyList(const QByteArray& bytes) {
    try {
        return {readList(bytes), QString()};
    } catch (const ListError& error) {
        return {std::nullopt, QStringLiteral("keys.json: ") + error.reason};
    }
}

QByteArray releaseKeyListJson(const ReleaseKeyList& list) {
    Json keys = Json::array();
    for (const ReleaseKey& key : list.keys)
        keys.push_back(Json{{"key", key.publicKey.toBase64().toStdString()},
                            {"expires", formatUtcTime(key.expires).toStdString()}});
    // ordered_json keeps the members in the order written: channel, version, expires, releaseKeys.
    // An invalid list expiry is left out, so parsing the text gives back an invalid one.
    Json document{{"channel", kUpdateChannel}, {"version", list.version}};
    if (list.expires.isValid())
        document["expires"] = formatUtcTime(list.expires).toStdString();
    document["releaseKeys"] = keys;
    return QByteArray::fromStdString(document.dump(2) + '\n');
}

TrustedKeys activeReleaseKeys(const ReleaseKeyList& list, const QDateTime& now) {
    TrustedKeys keys;
    for (const ReleaseKey& key : list.keys)
        if (now < key.expires)
            keys.add(key.publicKey);
    return keys;
}

} // namespace tamso
