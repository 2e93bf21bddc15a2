#pragma once

#include "platform/sha256.h"
#include "platform/signature.h"
#include "support/scriptedhttpserver.h"
#include "updater/updatemanifest.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

namespace tamso::test {

// An update channel published on a scripted server, under the address layout of the service:
// the update address answers with the manifest, upd/manifest.sig and upd/<sha256> beside it.
class ServedChannel {
public:
    static constexpr char kUpdateTarget[] = "/KS/SDA/Go.asp?sn=sm&a=update";

    explicit ServedChannel(ScriptedHttpServer& server)
        : m_server(server) {}

    QUrl updateAddress() const { return m_server.url(QString::fromLatin1(kUpdateTarget)); }
    static QString fileTarget(const QByteArray& content) {
        return QStringLiteral("/KS/SDA/") + contentUrl(digestHex(sha256(content)));
    }
    static QString signatureTarget() { return QStringLiteral("/KS/SDA/upd/manifest.sig"); }

    // Serves files (path, content) under a manifest of version, signed by secretKey.
    void publish(const std::vector<std::pair<QString, QByteArray>>& files, qint64 version,
                 const QByteArray& secretKey) {
        UpdateManifest manifest;
        manifest.version = version;
        for (const auto& [path, content] : files) {
            const QString hex = digestHex(sha256(content));
            manifest.files.push_back({path, content.size(), hex, contentUrl(hex)});
            m_server.setResponse(fileTarget(content), ScriptedResponse::ok(content));
        }
        const QByteArray bytes = manifestJson(manifest);
        m_server.setResponse(QString::fromLatin1(kUpdateTarget), ScriptedResponse::ok(bytes));
        m_server.setResponse(signatureTarget(),
                             ScriptedResponse::ok(encodeKeyText(signDetached(bytes, secretKey))));
    }

private:
    ScriptedHttpServer& m_server;
};

} // namespace tamso::test
