/*
 * Checks that readRequestHead splits a head into method, raw target, decoded path, version and
 * headers, and refuses heads that two parsers could read differently.
 */
#include "requesthead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamso::service;

TEST(RequestHead, ReadsTheRequestLineAndHeaders) {
    const RequestHeadReading reading =
        readRequestHead("GET /KS/SDA/help/main%2Epng?x=%41 HTTP/1.1\r\nHost: x\r\n"
                        "if-none-match: \"abc\"\r\n\r\n");
    ASSERT_TRUE(reading.head);
    EXPECT_EQ(reading.head->method, "GET");
    EXPECT_EQ(reading.head->target, "/KS/SDA/help/main%2Epng?x=%41");
    // Only the path is decoded: the query is left out and the target stays raw, so %2E becomes a
    // dot here alone.
    EXPECT_EQ(reading.head->path, "/KS/SDA/help/main.png");
    EXPECT_EQ(reading.head->version, "HTTP/1.1");
    // Header lookup ignores case: the head sent this name in lower case.
    EXPECT_EQ(reading.head->header("If-None-Match").value_or(""), "\"abc\"");
    EXPECT_FALSE(reading.head->header("If-Modified-Since"));
    // An HTTP/1.1 head without a Connection header keeps the connection open, and without
    // Content-Length it announces no body.
    EXPECT_TRUE(reading.head->keepAlive);
    EXPECT_FALSE(reading.head->announcesBody);

    const RequestHeadReading closing =
        readRequestHead("HEAD / HTTP/1.0\r\nContent-Length: 3\r\n\r\n");
    ASSERT_TRUE(closing.head);
    // HTTP/1.0 closes by default, and a Content-Length announces a body even for HEAD.
    EXPECT_FALSE(closing.head->keepAlive);
    EXPECT_TRUE(closing.head->announcesBody);
}

TEST(RequestHead, RefusesWhatAFrontEndCouldReadOtherwise) {
    struct Case {
        std::string bytes;
        // The status code the head is refused with.
        int refusal;
    };
    const std::vector<Case> cases = {
        // Two lengths: which one ends the body decides where the next request starts.
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\ncontent-length: 5\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
         400},
        // White space before the colon: "Transfer-Encoding " is no header to some, a body to
        // others.
        {"GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding : chunked\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length\t: 5\r\n\r\n", 400},
        // A header folded over two lines.
        {"GET / HTTP/1.1\r\nHost: x\r\nX-Folded: a\r\n b\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip,\r\n\tchunked\r\n\r\n", 400},
        {"GET / HTTP/9.9\r\nHost: x\r\n\r\n", 400},
        {"GET /\r\n\r\n", 400},
        {"GET\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
        {"GET /" + std::string(kMaxRequestLineBytes, 'a') + " HTTP/1.1\r\n\r\n", 414},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 80));
        const RequestHeadReading reading = readRequestHead(c.bytes);
        // A refused head yields no head at all, only the code.
        EXPECT_FALSE(reading.head);
        EXPECT_EQ(reading.refusal, c.refusal);
    }
}

TEST(RequestHead, DecodesOnlyValidPercentEscapes) {
    // Valid escapes decode with either case of hex digit, while %zz and the cut-off %4 stay as
    // written.
    EXPECT_EQ(percentDecoded("/a%2fb%2E%zz%4"), "/a/b.%zz%4");
    // %00 becomes a NUL byte, so the expected string is built with its length of 3.
    EXPECT_EQ(percentDecoded("/%00x"), std::string("/\0x", 3));
}
