#pragma once

#include "support/scriptedhttpserver.h"
#include "update/channelkeys.h"
#include "update/publishedfiles.h"
#include "update/signingkeys.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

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
        return QStringLiteral("/KS/SDA/") + contentAddress(content);
    }
    static QString signatureTarget() { return QStringLiteral("/KS/SDA/upd/manifest.sig"); }

    // Serves files under a manifest of version, signed by secretKey, beside a keys.json naming
    // releaseKeyPair() signed by the trusted root (unless keys were served already).
    void publish(const PublishedFiles& files, qint64 version, const QByteArray& secretKey,
                 const QDateTime& expires = daysFromNow(30)) {
        if (!m_keysServed)
            serveKeys(publishedKeysOf(trustedKeyPair().secretKey, {releaseKeyPair().publicKey}));
        const UpdateManifest manifest = manifestOf(files, version, expires);
        for (const auto& file : files)
            m_server.setResponse(fileTarget(file.second), ScriptedResponse::ok(file.second));
        const QByteArray bytes = manifestJson(manifest);
        m_server.setResponse(QString::fromLatin1(kUpdateTarget), ScriptedResponse::ok(bytes));
        m_server.setResponse(signatureTarget(),
                             ScriptedResponse::ok(manifestSignatureText(bytes, secretKey)));
    }

    void serveKeys(const PublishedKeys& keys) {
        m_keysServed = true;
        const auto target = [](const char* relative) {
            return QStringLiteral("/KS/SDA/") + QLatin1String(relative);
        };
        m_server.setResponse(target(kRootRotationsUrl), ScriptedResponse::ok(keys.rotations));
        m_server.setResponse(target(kReleaseKeysUrl), ScriptedResponse::ok(keys.keyList));
        m_server.setResponse(target(kReleaseKeysSignatureUrl),
                             ScriptedResponse::ok(keys.signature));
    }

    // The targets an update asks for before the manifest.
    static QStringList keyTargets() {
        return {QStringLiteral("/KS/SDA/upd/roots"), QStringLiteral("/KS/SDA/upd/keys.json"),
                QStringLiteral("/KS/SDA/upd/keys.sig")};
    }

private:
    ScriptedHttpServer& m_server;
    bool m_keysServed = false;
};

} // namespace tamso::test
