// The same endpoint cases against tamso-service and against nginx with deploy/nginx.conf, both
// serving one content folder on 127.0.0.1.
#include "httpexchange.h"
#include "testcontent.h"
#include "testservers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Parameter of the suite: Service starts ServiceServer, Nginx starts NginxServer.
enum class ServerKind { Service, Nginx };

// Gives each instance a readable suffix, so reports name the case with TamsoService or Nginx.
std::string kindName(const ::testing::TestParamInfo<ServerKind>& info) {
    return info.param == ServerKind::Service ? "TamsoService" : "Nginx";
}

class Endpoints : public ::testing::TestWithParam<ServerKind> {
protected:
    // One content folder is written for the whole suite and served by both kinds of server.
    static void SetUpTestSuite() { s_content = std::make_unique<TestContent>(); }
    static void TearDownTestSuite() {
        // The servers are stopped before the content folder they serve is removed.
        s_servers.clear();
        s_content.reset();
    }

    // Starts a server of the parameter's kind on its first case and reuses it for every later case
    // of that kind.
    void SetUp() override {
        ASSERT_TRUE(s_content->ok) << "the content folder could not be written";
        if (GetParam() == ServerKind::Nginx && NginxServer::binary().isEmpty())
            GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh installs it)";
        std::unique_ptr<TestServer>& server = s_servers[GetParam()];
        if (!server) {
            if (GetParam() == ServerKind::Service)
                server = std::make_unique<ServiceServer>();
            else
                server = std::make_unique<NginxServer>();
            const QString failure = server->start(s_content->root);
            // A failed start empties the map slot, so the next case of that kind tries again
            // instead of using a broken server.
            if (!failure.isEmpty()) {
                server.reset();
                FAIL() << failure.toStdString();
            }
        }
        // The pointer is owned by s_servers, which keeps the server until TearDownTestSuite.
        m_server = server.get();
    }

    int port() const { return m_server->port(); }
    // Sends one GET on a new connection; headers are raw lines, each ending in "\r\n", as the
    // conditional cases below pass them.
    std::optional<HttpAnswer> get(const std::string& target, const std::string& headers = {}) {
        return Exchange(port(), Request("GET", target, headers));
    }
    // The server still answers a plain request.
    void expectAlive() {
        const std::optional<HttpAnswer> answer = get("/healthz");
        ASSERT_TRUE(answer) << m_server->name().toStdString() << " stopped answering";
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->body, "ok\n");
    }

    static inline std::unique_ptr<TestContent> s_content;
    static inline std::map<ServerKind, std::unique_ptr<TestServer>> s_servers;
    TestServer* m_server = nullptr;
};

struct DocumentCase {
    std::string target;
    std::string file; // relative to the content folder
    std::string contentType;
};

// Pairs each address the client uses with the file that must answer it; updateHash names the one
// content-addressed update file.
std::vector<DocumentCase> documentCases(const std::string& updateHash) {
    // The a parameter chooses the document; sn=sm must be present as written.
    const std::string go = "/KS/SDA/Go.asp?sn=sm&a=";
    const std::string html = "text/html; charset=utf-8";
    const std::string gbkXml = "text/xml; charset=GBK";
    const std::string json = "application/json; charset=utf-8";
    std::vector<DocumentCase> cases = {
        {go + "login", "login.html", html},
        {go + "help", "help/index.html", html},
        {go + "update", "update/manifest.json", json},
        {"/KS/SDA/upd/manifest.sig", "update/manifest.sig", "text/plain; charset=utf-8"},
        {"/KS/SDA/upd/roots", "update/roots", "text/plain; charset=utf-8"},
        {"/KS/SDA/upd/keys.json", "update/keys.json", json},
        {"/KS/SDA/upd/keys.sig", "update/keys.sig", "text/plain; charset=utf-8"},
        {"/KS/SDA/upd/" + updateHash, "update/files/" + updateHash, "application/octet-stream"},
        {"/KS/SDA/help/style.css", "help/style.css", "text/css; charset=utf-8"},
        {"/KS/SDA/help/main.png", "help/main.png", "image/png"},
    };
    // Each period gets two list addresses: t=gg answers with the GBK XML list and t=hy with the
    // JSON list.
    for (const std::string period : {"0", "1", "5", "10", "20"}) {
        cases.push_back({go + "sort&t=gg&d=" + period, "moneyflow/gg" + period + ".xml", gbkXml});
        cases.push_back({go + "sort&t=hy&d=" + period, "moneyflow/hy" + period + ".json", json});
    }
    return cases;
}

// Each answer must carry its file byte for byte, with a Content-Length equal to the file size and
// both validators present, since the conditional requests below depend on them.
TEST_P(Endpoints, AnswersEveryAddressWithItsDocumentTypeAndLength) {
    for (const DocumentCase& c : documentCases(s_content->updateFileHash)) {
        SCOPED_TRACE(c.target);
        const std::optional<HttpAnswer> answer = get(c.target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->header("content-type"), c.contentType);
        const QByteArray& expected = s_content->bytes(c.file);
        EXPECT_EQ(answer->header("content-length"), std::to_string(expected.size()));
        EXPECT_EQ(answer->body, expected.toStdString());
        EXPECT_FALSE(answer->header("etag").empty());
        EXPECT_FALSE(answer->header("last-modified").empty());
    }
    const std::optional<HttpAnswer> health = get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->header("content-type"), "text/plain; charset=utf-8");
}

TEST_P(Endpoints, AnswersAnythingElseWith404Page) {
    const std::string go = "/KS/SDA/Go.asp?sn=sm&a=";
    const std::string hash = s_content->updateFileHash;
    // The upper-case copy of the hash must not reach the lower-case file.
    std::string upperHash = hash;
    for (char& c : upperHash)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<std::string> targets = {
        go + "sort&t=gg&d=010", // periods compare as exact strings
        go + "sort&t=gg&d=2",
        go + "sort&t=gg&d=",
        go + "sort&t=gg",
        go + "sort&t=xx&d=0",
        go + "sort&d=0",
        go + "LOGIN",
        go + "login&t=gg", // a key the address does not take
        go + "nothing",
        "/KS/SDA/Go.asp?a=login", // no sn=sm
        "/KS/SDA/Go.asp?sn=xx&a=login",
        "/KS/SDA/Go.asp",
        "/KS/SDA/go.asp?sn=sm&a=login",
        "/KS/SDA/Go.aspx?sn=sm&a=login",
        "/KS/SDA/help/index.html", // the help page itself only through a=help
        "/KS/SDA/help/Notes.png",  // upper case: not an asset name
        "/KS/SDA/help/readme.txt",
        "/KS/SDA/help/absent.png",
        "/KS/SDA/help/",
        "/KS/SDA/upd/" + upperHash,
        "/KS/SDA/upd/" + hash.substr(1),
        "/KS/SDA/upd/" + hash + "0",
        "/KS/SDA/upd/" + std::string(64, '0'),
        "/KS/SDA/upd/README",
        "/KS/SDA/upd/manifest.json",
        "/",
        "/login.html",
        "/moneyflow/gg0.xml",
        "/update/manifest.json",
        "/KS/SDA/",
    };
    // Every one of these targets must get a 404 status with an HTML page whose body contains
    // "404".
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const std::optional<HttpAnswer> answer = get(target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 404);
        EXPECT_TRUE(answer->header("content-type").starts_with("text/html"));
        EXPECT_NE(answer->body.find("404"), std::string::npos);
    }
}

TEST_P(Endpoints, RefusesPathTraversalInEveryField) {
    // Covers each field: plain and percent-encoded dots and slashes, an encoded NUL, and a path of
    // 61 letters plus "/..", which is 64 characters long like a hash.
    const std::vector<std::string> targets = {
        "/KS/SDA/Go.asp?sn=sm&a=../../etc/passwd",
        "/KS/SDA/Go.asp?sn=sm&a=..%2f..%2fsecret.txt",
        "/KS/SDA/Go.asp?sn=../secret.txt&a=login",
        "/KS/SDA/Go.asp?sn=sm&a=sort&t=%2e%2e&d=0",
        "/KS/SDA/Go.asp?sn=sm&a=sort&t=../../secret.txt%00&d=0",
        "/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=../x",
        "/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=0/../../../secret.txt",
        "/KS/SDA/upd/../../../secret.txt",
        "/KS/SDA/upd/..%2f..%2f..%2fsecret.txt",
        "/KS/SDA/upd/%2e%2e%2f%2e%2e%2fupdate%2fmanifest.json",
        "/KS/SDA/upd/" + std::string(61, 'a') + "/..",
        "/KS/SDA/upd/..%2f" + s_content->updateFileHash,
        "/KS/SDA/help/..%2f..%2fsecret.txt",
        "/KS/SDA/help/..%2flogin.html",
        "/KS/SDA/help/%2e%2e%2fstyle.css",
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const std::optional<HttpAnswer> answer = get(target);
        ASSERT_TRUE(answer);
        // Either refusal passes, as long as no file outside the served addresses comes back.
        EXPECT_TRUE(answer->status == 404 || answer->status == 400) << answer->status;
        EXPECT_EQ(answer->body.find(TestContent::kSecret), std::string::npos);
    }
    // The refusals must not have stopped the server.
    expectAlive();
}

// HEAD must send the same type and length as GET with no body, and a missing period, 7, must give
// 404, also without a body.
TEST_P(Endpoints, HeadSendsTheHeadersOfGetWithoutBody) {
    const std::optional<HttpAnswer> answer =
        Exchange(port(), Request("HEAD", "/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=5"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->header("content-type"), "text/xml; charset=GBK");
    EXPECT_EQ(answer->header("content-length"),
              std::to_string(s_content->bytes("moneyflow/gg5.xml").size()));
    EXPECT_TRUE(answer->body.empty());
    const std::optional<HttpAnswer> missing =
        Exchange(port(), Request("HEAD", "/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=7"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_TRUE(missing->body.empty());
}

TEST_P(Endpoints, ConditionalGetOfTheUpdateChannelAnswers304) {
    const std::vector<std::string> targets = {
        "/KS/SDA/Go.asp?sn=sm&a=update", "/KS/SDA/upd/manifest.sig",
        "/KS/SDA/upd/" + s_content->updateFileHash, "/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=0"};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        // The validators of a plain GET are replayed below as conditional headers.
        const std::optional<HttpAnswer> first = get(target);
        ASSERT_TRUE(first);
        const std::string etag = first->header("etag");
        const std::string modified = first->header("last-modified");
        ASSERT_FALSE(etag.empty());
        ASSERT_FALSE(modified.empty());

        struct Case {
            std::string headers;
            int status;
        };
        // A match anywhere in the If-None-Match list gives 304, and so does an exact date. Per
        // HTTP, If-Modified-Since is ignored when If-None-Match is present, so the last case must
        // give 200.
        const std::vector<Case> cases = {
            {"If-None-Match: " + etag + "\r\n", 304},
            {"If-None-Match: \"other\", " + etag + "\r\n", 304},
            {"If-None-Match: \"other\"\r\n", 200},
            {"If-Modified-Since: " + modified + "\r\n", 304},
            {"If-Modified-Since: Thu, 01 Jan 1998 00:00:00 GMT\r\n", 200},
            // A matching date does not count when the tag does not match.
            {"If-None-Match: \"other\"\r\nIf-Modified-Since: " + modified + "\r\n", 200},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.headers);
            const std::optional<HttpAnswer> answer = get(target, c.headers);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, c.status);
            // A 304 carries no body but repeats the tag, while a 200 must send the full document
            // again.
            if (c.status == 304) {
                EXPECT_TRUE(answer->body.empty());
                EXPECT_EQ(answer->header("etag"), etag);
            } else {
                EXPECT_EQ(answer->body, first->body);
            }
        }
    }
}

TEST_P(Endpoints, TellsCachesToAskForTheManifestAgainAndKeepItsFiles) {
    struct Case {
        std::string target;
        std::string cacheControl;
    };
    const std::vector<Case> cases = {
        {"/KS/SDA/Go.asp?sn=sm&a=update", "no-cache"},
        {"/KS/SDA/upd/manifest.sig", "no-cache"},
        {"/KS/SDA/upd/" + s_content->updateFileHash, "public, max-age=31536000, immutable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::optional<HttpAnswer> answer = get(c.target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        // Caches must get the same rule from a 304 as from the 200, or revalidation would change
        // how long they keep the file.
        EXPECT_EQ(answer->header("cache-control"), c.cacheControl);
        // A revalidation says the same.
        const std::optional<HttpAnswer> again =
            get(c.target, "If-None-Match: " + answer->header("etag") + "\r\n");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 304);
        EXPECT_EQ(again->header("cache-control"), c.cacheControl);
    }
}

TEST_P(Endpoints, RefusesOtherMethodsWith405) {
    // Each method comes with a five-byte body; the answer is 405 with an Allow header naming GET
    // and HEAD.
    for (const std::string method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
        SCOPED_TRACE(method);
        const std::optional<HttpAnswer> answer = Exchange(
            port(),
            Request(method, "/KS/SDA/Go.asp?sn=sm&a=login", "Content-Length: 5\r\n") + "hello");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 405);
        const std::string allow = answer->header("allow");
        EXPECT_NE(allow.find("GET"), std::string::npos) << allow;
        EXPECT_NE(allow.find("HEAD"), std::string::npos) << allow;
    }
    expectAlive();
}

TEST_P(Endpoints, RefusesAnOverlongRequestLineAndStaysUp) {
    // A 10000-byte and a 100000-byte target; either 414 or 400 passes.
    for (const std::size_t length : {10000u, 100000u}) {
        SCOPED_TRACE(length);
        const std::string target = "/KS/SDA/Go.asp?sn=sm&a=login&x=" + std::string(length, 'a');
        const std::optional<HttpAnswer> answer = get(target);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->status == 414 || answer->status == 400) << answer->status;
    }
    expectAlive();
}

TEST_P(Endpoints, IgnoresTheBodyOfAGetAndStaysUp) {
    // A second request follows the body on the same connection: it must not be taken from the
    // body's bytes, nor the body for a request.
    TestConnection connection(port());
    ASSERT_TRUE(connection.connected());
    // The body is itself a request line for a file that does not exist, so a server reading it as
    // a request would answer it with 404.
    const std::string body = "GET /secret.txt HTTP/1.1\r\n\r\n";
    ASSERT_TRUE(connection.send("GET /KS/SDA/Go.asp?sn=sm&a=login HTTP/1.1\r\nHost: x\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body));
    const std::optional<std::string> raw = connection.readUntilClosed(10s);
    // The server may keep the connection open after its answer; then the read times out.
    const std::optional<HttpAnswer> answer = raw ? parseAnswer(*raw) : std::optional<HttpAnswer>();
    if (answer) {
        EXPECT_TRUE(answer->status == 200 || (answer->status >= 400 && answer->status < 500));
        if (answer->status == 200) {
            EXPECT_TRUE(answer->body.starts_with(s_content->bytes("login.html").toStdString()));
        }
        EXPECT_EQ(raw->find("HTTP/1.1 404"), std::string::npos) << "the body was read as a request";
    }
    expectAlive();
}

TEST_P(Endpoints, SurvivesMalformedRequests) {
    // The first request has an explicit length of 15 because it holds a NUL byte. The others lack
    // parts, have a header without a colon, a negative or overflowing Content-Length, a
    // 100000-byte header or an encoded NUL.
    const std::vector<std::string> requests = {
        std::string("\x00\x01\x02\xff garbage\r\n\r\n", 15),
        "GET\r\n\r\n",
        "GET /healthz\r\n\r\n",
        "GET /healthz HTTP/1.1\r\nno colon here\r\n\r\n",
        "GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n",
        "GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999\r\n\r\n",
        "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(100000, 'b') + "\r\n\r\n",
        "GET /KS/SDA/Go.asp?sn=sm&a=login%00 HTTP/1.1\r\nHost: x\r\n\r\n",
        "\r\n\r\n\r\n",
    };
    for (const std::string& request : requests) {
        SCOPED_TRACE(request.substr(0, 60));
        // Each request gets its own connection, and the health check after it shows the server
        // survived that request alone.
        TestConnection connection(port());
        ASSERT_TRUE(connection.connected());
        connection.send(request);
        // The answer, or its absence, is ignored; only survival counts.
        connection.readUntilClosed(5s); // whatever answer, or none
        expectAlive();
    }
}

TEST_P(Endpoints, FreesTheConnectionsOfStalledClients) {
    // A few stalled clients: each sends half a request and waits.
    std::vector<std::unique_ptr<TestConnection>> stalled;
    // Four connections each send half a header line and then wait, holding their connections open.
    for (int i = 0; i < 4; ++i) {
        stalled.push_back(std::make_unique<TestConnection>(port()));
        ASSERT_TRUE(stalled.back()->connected());
        ASSERT_TRUE(stalled.back()->send("GET /KS/SDA/Go.asp?sn=sm&a=login HTTP/1.1\r\nHo"));
    }
    std::this_thread::sleep_for(100ms); // let the server take them all up
    TestConnection client(port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(Request("GET", "/healthz")));
    // A fifth client must still get its answer within 30 seconds while the stalled connections
    // stay open.
    const std::optional<std::string> raw = client.readUntilClosed(30s);
    ASSERT_TRUE(raw) << "no answer while stalled clients were connected";
    const std::optional<HttpAnswer> answer = parseAnswer(*raw);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // The server drops them after its time-out.
    for (const auto& connection : stalled)
        EXPECT_TRUE(connection->readUntilClosed(TestServer::kTimeout + 10s).has_value());
}

// Runs every TEST_P case once for each server kind.
INSTANTIATE_TEST_SUITE_P(Servers, Endpoints,
                         ::testing::Values(ServerKind::Service, ServerKind::Nginx), kindName);

} // namespace
