#include "httpexchange.h"
#include "httpserver.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <thread>

using tamso::service::HttpReply;
using tamso::service::HttpServer;
using tamso::service::RequestHead;
using namespace std::chrono_literals;

namespace {

std::mutex s_mutex;
std::string s_messages;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    const std::lock_guard lock(s_mutex);
    s_messages += message.toStdString() + '\n';
}

} // namespace

TEST(HttpServer, LogsAFailedAnswerWithItsClientAndEveryByteEscaped) {
    // The handler fails quoting what the client sent, as a careless one might.
    HttpServer server({}, [](const RequestHead& request) -> HttpReply {
        throw std::runtime_error("no document at " + request.path);
    });
    const int port = server.bindAndListen("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.run(2); });
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);

    // A raw byte beyond ASCII in the target (the parser refuses raw control characters), and
    // an escape sequence, a quote and a line break once it is decoded.
    const std::optional<HttpAnswer> answer =
        Exchange(port, "GET /a\xe4%1B[2J%22%0A127.0.0.9 HTTP/1.1\r\nHost: x\r\n"
                       "Connection: close\r\n\r\n");

    qInstallMessageHandler(previous);
    server.stop();
    serving.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500);

    const std::lock_guard lock(s_mutex);
    EXPECT_NE(s_messages.find("answering /a\\xE4%1B[2J%22%0A127.0.0.9"), std::string::npos)
        << s_messages;
    EXPECT_NE(s_messages.find("to 127.0.0.1"), std::string::npos) << s_messages;
    EXPECT_NE(s_messages.find("no document at /a\\xE4\\x1B[2J\\x22\\x0A127.0.0.9"),
              std::string::npos)
        << s_messages;
    // One line per message: nothing the client sent starts a line of its own.
    EXPECT_EQ(s_messages.find("\n127.0.0.9"), std::string::npos) << s_messages;
    for (const char c : s_messages)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) << int(c);
}
