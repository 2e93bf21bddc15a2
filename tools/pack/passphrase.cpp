/*
 * Obtains the passphrases of secret key files from a file or from the terminal. PassphraseSource
 * keeps the --passphrase-file value. When that is set, passphraseFor reads the file's first line
 * on every call. Otherwise askTerminal prompts on the terminal, and passphraseFor asks twice when
 * confirming. Buffers that held passphrase text besides the returned value are wiped with
 * wipeBytes or sodium_memzero.
 */
#include "passphrase.h"

#include "arguments.h"
#include "keyfiles.h"

#include "data/fileerror.h"
#include "data/wholefile.h"

#include <cstdio>

#include <sodium.h>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace tamso {

namespace {

// A passphrase file holds one short line.
constexpr qsizetype kMaxPassphraseFileSize = 4096;

QByteArray fromFile(const QString& fileName) {
    // The warning comes before the file is read.
    warnIfReadableByOthers(fileName);
    QByteArray text;
    try {
        // Files over 4096 bytes fail inside readWholeFile, and any FileError is rethrown with a
        // passphrase-specific message.
        text = readWholeFile(fileName, kMaxPassphraseFileSize);
    } catch (const FileError& error) {
        throw std::runtime_error("cannot read the passphrase file: " + std::string(error.what()));
    }
    // Keeps the text up to the first newline; a file without a newline is used whole.
    QByteArray line = text.left(text.indexOf('\n') < 0 ? text.size() : text.indexOf('\n'));
    // The rest of the file's content is wiped once the first line has been copied out.
    wipeBytes(text);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        throw std::runtime_error("the passphrase file \"" + fileName.toStdString() +
                                 "\" has an empty first line");
    return line;
}

#ifdef Q_OS_UNIX
// One line from the terminal with echo off; the prompt goes to stderr.
QByteArray askTerminal(const std::string& prompt) {
    if (!isatty(STDIN_FILENO))
        throw std::runtime_error("no terminal to ask for the passphrase; give --passphrase-file");
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    termios saved{};
    // When the terminal settings cannot be read, echo stays on but the line is still read.
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH discards input typed before the prompt, so stray keystrokes do not end up in
        // the passphrase.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    char buffer[1024];
    const bool gotLine = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    // The saved settings are restored right after reading, so echo comes back even when no line
    // was read.
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // Prints a newline because the user's Enter was not echoed.
    std::fputs("\n", stderr);
    // A line longer than the buffer comes back cut to 1023 bytes.
    QByteArray line = gotLine ? QByteArray(buffer) : QByteArray();
    sodium_memzero(buffer, sizeof buffer);
    // Strips a trailing LF, CRLF or CR.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        throw std::runtime_error("no passphrase given");
    return line;
}
#else
// Outside Unix there is no prompt, so only --passphrase-file works.
QByteArray askTerminal(const std::string&) {
    throw std::runtime_error("give the passphrase with --passphrase-file");
}
#endif

} // namespace

PassphraseSource::PassphraseSource(const Arguments& arguments)
    : m_file(arguments.value(QStringLiteral("passphrase-file"), QString())) {}

QByteArray PassphraseSource::passphraseFor(const QString& keyFile, bool confirm) const {
    if (!m_file.isEmpty())
        return fromFile(m_file);
    const std::string name = keyFile.toStdString();
    QByteArray first = askTerminal("passphrase for " + name + ": ");
    if (confirm) {
        QByteArray again = askTerminal("the same passphrase again: ");
        // The comparison is taken before the second answer is wiped.
        const bool same = again == first;
        wipeBytes(again);
        if (!same) {
            wipeBytes(first);
            throw std::runtime_error("the two passphrases differ");
        }
    }
    return first;
}

} // namespace tamso
