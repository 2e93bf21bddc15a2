#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tamso {

// Every signature of the update channel covers a line naming what is signed, then the signed
// bytes, so a signature made for one purpose never verifies for another: a program signature
// cannot pass for a manifest's, nor one program's for another name, platform or version.
inline constexpr char kManifestDomain[] = "tamsolet manifest v1";
inline constexpr char kKeyListDomain[] = "tamsolet keys v1";
inline constexpr char kRootDomain[] = "tamsolet root v1";
inline constexpr char kProgramDomain[] = "tamsolet program v1";

// domain, "\n", then bytes: what a signature of that domain (or program statement) covers.
QByteArray signedBytes(QByteArrayView domain, QByteArrayView bytes);

// "tamsolet program v1 <name> <platform> <version>": the first line of a program's signature
// file, and the line its signature covers before the program's bytes.
QByteArray programStatement(const QString& name, const QString& platform, const QString& version);

// The platform this program was built for, as program statements name it: the system and the
// processor, such as "linux-x86_64" or "windows-x86_64".
QString buildPlatform();

// A name, platform or version a statement may carry: 1 to 64 characters from A-Z a-z 0-9 . _ - +
bool isStatementWord(const QString& word);

} // namespace tamso
