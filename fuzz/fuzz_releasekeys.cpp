// Feeds arbitrary bytes to the readers of the channel's key documents: keys.json, the roots file
// and a program's signature file, as the updater and the client receive them.
#include "update/programsignature.h"
#include "update/releasekeys.h"
#include "update/rootrotation.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const tamso::ReleaseKeyListParse list = tamso::parseReleaseKeyList(bytes);
    // What is read is written back to what reads the same.
    if (list.list &&
        tamso::parseReleaseKeyList(tamso::releaseKeyListJson(*list.list)).list != list.list)
        __builtin_trap();
    const auto rotations = tamso::parseRootRotations(bytes);
    if (rotations && tamso::rootRotationsText(*rotations) != bytes)
        __builtin_trap();
    const auto signature = tamso::parseProgramSignature(bytes);
    if (signature && tamso::programSignatureText(*signature) != bytes)
        __builtin_trap();
    return 0;
}
