/*
 * Checks formatAccessLogLine against the Common Log Format: a full record, a HEAD answer with no
 * body count, a record with no request read, and a target whose quote, backslash, control and
 * non-ASCII bytes must come out as \xHH escapes.
 */
#include "accesslog.h"

#include <gtest/gtest.h>

using namespace tamso::service;

TEST(AccessLog, WritesCommonLogFormatLines) {
    AccessRecord record;
    record.remoteAddress = "127.0.0.1";
    record.method = "GET";
    record.target = "/KS/SDA/Go.asp?sn=sm&a=login";
    record.version = "HTTP/1.1";
    record.status = 200;
    record.bodyBytes = 2326;
    record.time = 784111777;
    EXPECT_EQ(formatAccessLogLine(record), "127.0.0.1 - - [06/Nov/1994:08:49:37 +0000] \"GET "
                                           "/KS/SDA/Go.asp?sn=sm&a=login HTTP/1.1\" 200 2326\n");

    record.method = "HEAD";
    // With no body count the byte field is written as "-".
    record.bodyBytes.reset();
    EXPECT_TRUE(formatAccessLogLine(record).ends_with("\" 200 -\n"));

    // A default record has no address or request, so the address prints as "-" and the whole
    // quoted request collapses to a single "-".
    AccessRecord unreadable;
    unreadable.status = 408;
    unreadable.bodyBytes = 10;
    unreadable.time = 784111777;
    EXPECT_EQ(formatAccessLogLine(unreadable), "- - - [06/Nov/1994:08:49:37 +0000] \"-\" 408 10\n");
}

TEST(AccessLog, EscapesBytesThatCouldForgeALine) {
    AccessRecord record;
    record.remoteAddress = "127.0.0.1";
    record.method = "GET";
    record.version = "HTTP/1.1";
    record.status = 404;
    record.bodyBytes = 0;
    const std::string target = "/a\"b\\c\nd\x7f\xe4";
    record.target = target;
    const std::string line = formatAccessLogLine(record);
    EXPECT_NE(line.find("\"GET /a\\x22b\\x5Cc\\x0Ad\\x7F\\xE4 HTTP/1.1\""), std::string::npos)
        << line;
    // The escaped newline leaves only the terminating one, so the record stays one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
}
