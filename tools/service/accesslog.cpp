/*
 * Formats one answered request as a Common Log Format line and writes it through the active log
 * queue or straight to standard error. Method, target and version pass through
 * appendEscapedLogText on the way.
 */
#include "accesslog.h"

#include "httpdate.h"
#include "logqueue.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace tamso::service {

void appendEscapedLogText(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A newline, a quote or any byte of 0x7F and above becomes four characters such as "\x0A";
        // the five-byte buffer holds those and the terminating NUL.
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
}

std::string escapeLogText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    appendEscapedLogText(escaped, text);
    return escaped;
}

std::string formatAccessLogLine(const AccessRecord& record) {
    std::string line;
    line.reserve(128 + record.target.size());
    line += record.remoteAddress.empty() ? std::string_view("-") : record.remoteAddress;
    line += " - - [";
    line += formatLogTime(record.time);
    line += "] \"";
    // Without a method the request line is logged as a single "-", and target and version are left
    // out.
    if (record.method.empty()) {
        line += '-';
    } else {
        appendEscapedLogText(line, record.method);
        line += ' ';
        appendEscapedLogText(line, record.target);
        line += ' ';
        appendEscapedLogText(line, record.version);
    }
    line += "\" ";
    line += std::to_string(record.status);
    line += ' ';
    line += record.bodyBytes ? std::to_string(*record.bodyBytes) : std::string("-");
    line += '\n';
    return line;
}

void writeAccessLogLine(std::string_view line) {
    if (LogQueue* queue = LogQueue::active()) {
        queue->push(std::string(line));
        return;
    }
    // The mutex keeps each line whole among threads writing directly; the loop retries after a
    // signal interruption and continues after partial writes until the line is out.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    while (!line.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // nowhere left to report a failing standard error
        line.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace tamso::service
