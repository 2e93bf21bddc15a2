#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tamso {

class TrustedKeys;

// The signature file of a program update (Setting/tamso.upd.sig, Setting/Download.upd.sig): two
// lines, the statement "tamsolet program v1 <name> <platform> <version>" and the canonical
// base64 of a release key's signature over that statement, a newline and the program's bytes.
// The name (the update file's own: "tamso.upd", "Download.upd") and the platform
// (buildPlatform()) say which program the file is, so a signature is worthless under any other.
struct ProgramSignature {
    QString name;
    QString platform;
    QString version;
    QByteArray signature;

    bool operator==(const ProgramSignature&) const = default;
};

// Longest program signature file a reader takes.
inline constexpr qsizetype kMaxProgramSignatureSize = 1024;

std::optional<ProgramSignature> parseProgramSignature(QByteArrayView text);
QByteArray programSignatureText(const ProgramSignature& signature);

// Signs program as name, platform and version with a release key's secret key.
ProgramSignature signProgram(QByteArrayView program, const QString& name, const QString& platform,
                             const QString& version, const QByteArray& secretKey);

// True when signature was made over exactly program as name for platform (the client passes
// buildPlatform()) by one of releaseKeys.
bool verifyProgram(QByteArrayView program, const ProgramSignature& signature, const QString& name,
                   const QString& platform, const TrustedKeys& releaseKeys);

} // namespace tamso
