#pragma once

#include <QByteArray>
#include <QString>

namespace tamso {

struct Arguments;

// Where the passphrases of secret key files come from: the first line of the file named by
// --passphrase-file (for scripts; one passphrase for every key of the command), or else the
// terminal, asked once per key without echo. A passphrase is never printed or logged.
class PassphraseSource {
public:
    explicit PassphraseSource(const Arguments& arguments);

    // The passphrase of the secret key file keyFile. With confirm (a new key), the terminal asks
    // twice. Throws std::runtime_error when there is none: an unreadable or empty file, no
    // terminal, or two answers that differ.
    QByteArray passphraseFor(const QString& keyFile, bool confirm = false) const;

private:
    QString m_file;
};

} // namespace tamso
