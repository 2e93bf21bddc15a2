/*
 * Builds a temporary content folder of the shape the packer and the update publisher write: login
 * and help pages, GBK stock lists and JSON sector lists for each period, and an update channel
 * with one file named by its hash. Every file written through write() is recorded in served, so
 * tests can compare the answers they get with the exact bytes on disk. Decoy files are written
 * beside and inside the folder but not recorded, so tests can check that they never come back. ok
 * collects the success of every step, and callers check it before using root. publish() replaces a
 * file the way a publisher does, by writing it beside the old one and then renaming it.
 */
#pragma once

#include "data/textcodec.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdio.h>

#include <map>
#include <memory>
#include <string>

// A small content folder as tamso-pack and the update publisher write it, with a fake update
// channel, plus files that must never be served: a secret beside the folder and names the
// routes do not accept.
struct TestContent {
    // The temporary folder is removed when this object is destroyed. root is its "content"
    // subfolder, which leaves secret.txt outside root.
    QTemporaryDir dir;
    QString root;                             // dir/content
    // Only files written through write() appear here. bytes() uses at(), so asking for any other
    // file throws std::out_of_range.
    std::map<std::string, QByteArray> served; // file relative to root -> bytes
    // The lower-case hex SHA-256 of the update file: 64 characters, the form the upd route
    // accepts.
    std::string updateFileHash;               // the one file of the channel
    // Starts true and is ANDed by each writeFile. Once it is false it stays false.
    bool ok = true;

    static constexpr std::string_view kSecret = "root:x:0:0:secret";

    const QByteArray& bytes(const std::string& file) const { return served.at(file); }

    TestContent() {
        root = QDir(dir.path()).filePath(QStringLiteral("content"));
        // nginx started as root reads the files from unprivileged worker processes.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        // Set before any file is written, so this assignment cannot hide a later write failure.
        ok = dir.isValid() && QFile::setPermissions(dir.path(), open);
        write("login.html", QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                           "<title>通行证</title></head><body>通行证</body></html>")
                                .toUtf8());
        write("help/index.html",
              QStringLiteral("<!DOCTYPE html><html><body>帮助 <img src=\"help/main.png\" "
                             "alt=\"主窗口\"></body></html>")
                  .toUtf8());
        write("help/style.css", "body { background: #191919; }\n");
        // The length must be given because the bytes contain NULs: 8 signature bytes plus 4 zero
        // bytes plus "IEND" make 16. Without it the array would end at the first zero byte.
        write("help/main.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\0IEND", 16));
        // Five periods give five gg .xml and five hy .json files, the five stock lists the route
        // table expects.
        for (const int period : {0, 1, 5, 10, 20}) {
            const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
                                               "<moneyflow><updatetime>%1日</updatetime>"
                                               "<updatetime>%1日</updatetime>"
                                               "<item exchange=\"1\" stockcode=\"600001\" "
                                               "stockname=\"华天银行\"/><item exchange=\"2\" "
                                               "stockcode=\"000002\" stockname=\"南方地产\"/>"
                                               "</moneyflow>\n")
                                    .arg(period);
            // The XML declares GBK and its bytes are GBK-encoded, so the file matches both its
            // declaration and its text/xml; charset=GBK type.
            write("moneyflow/gg" + std::to_string(period) + ".xml", *tamso::encodeGbk(xml));
            write("moneyflow/hy" + std::to_string(period) + ".json",
                  QByteArray("{\"period\":") + QByteArray::number(period) +
                      ",\"item\":[{\"hyname\":\"\\u94f6\\u884c\"}]}\n");
        }
        // These bytes number 34, the size the manifest below states for them.
        const QByteArray updateFile("the bytes of an updated data file\n");
        updateFileHash =
            QCryptographicHash::hash(updateFile, QCryptographicHash::Sha256).toHex().toStdString();
        // The file is named by its own hash, which is also the "upd/<hash>" url the manifest gives
        // for it.
        write("update/files/" + updateFileHash, updateFile);
        write("update/manifest.json",
              QByteArray("{\"channel\":\"tamsolet\",\"version\":3,\"files\":[{\"path\":\"Data/"
                         "smphb.mem\",\"size\":34,\"sha256\":\"") +
                  QByteArray::fromStdString(updateFileHash) + "\",\"url\":\"upd/" +
                  QByteArray::fromStdString(updateFileHash) + "\"}]}\n");
        write("update/manifest.sig", "c2lnbmF0dXJlIG9mIHRoZSBtYW5pZmVzdA==\n");
        write("update/roots", "a2V5IG9mIGEgbmV3IHJvb3Q= c2lnbmF0dXJl\n");
        write("update/keys.json", "{\"channel\":\"tamsolet\",\"version\":1,\"releaseKeys\":[]}\n");
        write("update/keys.sig", "c2lnbmF0dXJlIG9mIHRoZSBrZXlz\n");
        // Present but never served.
        writeFile(QDir(dir.path()).filePath(QStringLiteral("secret.txt")),
                  QByteArray(kSecret.data(), kSecret.size()));
        // The decoys are a capitalised help name, a help file that is not an asset, and a name in
        // update/files that is not a hash. All are written with writeFile, so they stay out of
        // served.
        writeFile(QDir(root).filePath(QStringLiteral("help/Notes.png")), "upper case name");
        writeFile(QDir(root).filePath(QStringLiteral("help/readme.txt")), "not an asset");
        writeFile(QDir(root).filePath(QStringLiteral("update/files/README")), "not a hash");
    }

private:
    void write(const std::string& file, const QByteArray& bytes) {
        // Writing the same file twice replaces both its map entry and its bytes on disk.
        served[file] = bytes;
        writeFile(QDir(root).filePath(QString::fromStdString(file)), bytes);
    }
    void writeFile(const QString& path, const QByteArray& bytes) {
        // Creates the missing parent folders, such as moneyflow/ or update/files/.
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        // The short-circuit skips even opening the file once an earlier step has failed.
        ok = ok && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }
};

// Replaces a file of a content folder the way a publisher does: written beside it, then renamed
// over it. False when it could not.
inline bool publish(const QString& root, const QString& file, const QByteArray& bytes) {
    const QString path = QDir(root).filePath(file);
    QDir().mkpath(QFileInfo(path).path());
    // The new bytes go to path plus ".new" in the same folder, so the rename stays within one file
    // system.
    QFile out(path + QStringLiteral(".new"));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    // Closing flushes the bytes before the rename, so the renamed file is complete.
    out.close();
    // POSIX rename returns 0 on success and replaces the target in one step, so readers see either
    // the old bytes or the new ones. On failure the .new file stays behind.
    return ::rename(QFile::encodeName(out.fileName()).constData(),
                    QFile::encodeName(path).constData()) == 0;
}
