#pragma once

#include "platform/filefixtures.h"
#include "publishedfiles.h"
#include "signingkeys.h"
#include "update/channelkeys.h"
#include "update/updatefetcher.h"
#include "update/updatemanifest.h"
#include "update/updaterun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace tamso::test {

// An update channel held in memory. It hands out a resource in small pieces, so a sink that
// refuses bytes, a cancel and a failure part-way through all happen as they would on a network.
class FakeChannel : public UpdateFetcher {
public:
    // Publishes files as the manifest of the given version, signed by secretKey. Without keys
    // published yet, the channel's keys.json names releaseKeyPair(), signed by the trusted root.
    void publish(const PublishedFiles& files, qint64 version, const QByteArray& secretKey) {
        if (!resources.contains(QLatin1String(kReleaseKeysUrl)))
            setKeys(publishedKeysOf(trustedKeyPair().secretKey, {releaseKeyPair().publicKey}));
        const UpdateManifest manifest = manifestOf(files, version);
        for (size_t i = 0; i < files.size(); ++i)
            resources.insert(manifest.files[i].url, files[i].second);
        setManifest(manifestJson(manifest), secretKey);
    }

    void setManifest(const QByteArray& bytes, const QByteArray& secretKey) {
        resources.insert(QString(), bytes);
        resources.insert(QLatin1String(kManifestSignatureUrl),
                         manifestSignatureText(bytes, secretKey));
    }

    void setKeys(const PublishedKeys& keys) {
        resources.insert(QLatin1String(kRootRotationsUrl), keys.rotations);
        resources.insert(QLatin1String(kReleaseKeysUrl), keys.keyList);
        resources.insert(QLatin1String(kReleaseKeysSignatureUrl), keys.signature);
    }

    // What an update fetches before the manifest: the key documents.
    static QStringList keyUrls() {
        return {QLatin1String(kRootRotationsUrl), QLatin1String(kReleaseKeysUrl),
                QLatin1String(kReleaseKeysSignatureUrl)};
    }

    QString urlOf(const QByteArray& content) const { return contentAddress(content); }

    FetchResult fetch(const QString& relativeUrl, QIODevice& sink, const FetchProgress& progress,
                      const std::atomic_bool& cancel) override {
        fetched.append(relativeUrl);
        const auto it = resources.constFind(relativeUrl);
        if (it == resources.constEnd() || failAt == relativeUrl)
            return FetchResult::failed(QStringLiteral("no answer for \"%1\"").arg(relativeUrl));
        const QByteArray& body = *it;
        for (qsizetype done = 0; done < body.size();) {
            if (cancel)
                return FetchResult::cancelled();
            const QByteArray piece = body.mid(done, kPiece);
            if (sink.write(piece) != piece.size())
                return FetchResult::failed(QStringLiteral("the sink refused bytes"));
            done += piece.size();
            if (progress)
                progress(done, body.size());
            if (cancelAt == relativeUrl && cancelFlag)
                *cancelFlag = true;
        }
        return FetchResult::ok();
    }

    static constexpr qsizetype kPiece = 7;
    QHash<QString, QByteArray> resources; // relative address -> body
    QStringList fetched;                  // every address asked for, in order
    std::optional<QString> failAt;        // this address fails
    std::optional<QString> cancelAt;      // the cancel flag is set while this one arrives
    std::atomic_bool* cancelFlag = nullptr;
};

} // namespace tamso::test
