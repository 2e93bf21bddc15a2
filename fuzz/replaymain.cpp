// Replays a fuzz target without libFuzzer: feeds every file of the given folders (or the given
// files) to the named target's entry point once, so the corpus runs in the normal and sanitizer
// builds.
#include "replaytargets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

std::map<std::string, tamso::fuzz::FuzzEntry>& replayTargets() {
    static std::map<std::string, tamso::fuzz::FuzzEntry> targets;
    return targets;
}

QStringList inputFiles(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir())
        return {path};
    QStringList files;
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

} // namespace

bool tamso::fuzz::registerReplayTarget(const char* name, FuzzEntry entry) {
    return replayTargets().emplace(name, entry).second;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    const auto target = replayTargets().find(argv[1]);
    if (target == replayTargets().end()) {
        std::string known;
        for (const auto& [name, entry] : replayTargets())
            known += ' ' + name;
        std::fprintf(stderr, "unknown target %s (known:%s)\n", argv[1], known.c_str());
        return 2;
    }
    int replayed = 0;
    for (int a = 2; a < argc; ++a) {
        for (const QString& fileName : inputFiles(QString::fromLocal8Bit(argv[a]))) {
            QFile file(fileName);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(fileName),
                             qPrintable(file.errorString()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            target->second(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()));
            ++replayed;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    // An empty corpus would make the replay test pass without checking anything.
    return replayed > 0 ? 0 : 1;
}
