#pragma once

#include "support/scriptedhttpserver.h"
#include "update/publishedfiles.h"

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

    // Serves files under a manifest of version, signed by secretKey.
    void publish(const PublishedFiles& files, qint64 version, const QByteArray& secretKey) {
        const UpdateManifest manifest = manifestOf(files, version);
        for (const auto& file : files)
            m_server.setResponse(fileTarget(file.second), ScriptedResponse::ok(file.second));
        const QByteArray bytes = manifestJson(manifest);
        m_server.setResponse(QString::fromLatin1(kUpdateTarget), ScriptedResponse::ok(bytes));
        m_server.setResponse(signatureTarget(),
                             ScriptedResponse::ok(signatureText(bytes, secretKey)));
    }

private:
    ScriptedHttpServer& m_server;
};

} // namespace tamso::test
