/*
 * Tests parseCommandLine, which turns the arguments and a compiled-in service address into a
 * CommandLine. A negative exitCode means the program continues, with showMoneyFlow and serviceUrl
 * set. An exitCode of 0 or above means it should exit after printing output, which the cases show
 * as 0 for help and 2 for a refused argument.
 */
#include "commandline.h"

#include <gtest/gtest.h>

using namespace tamso;
using namespace Qt::Literals::StringLiterals;

namespace {
// The compiled-in address, which serviceUrl takes when --service-url is not given.
const QString kCompiled = u"http://service.example/KS/SDA/Go.asp?sn=sm"_s;
}

TEST(CommandLine, Options) {
    // --service-url takes its value either as the next argument or after "=", in any order with
    // --money-flow. A bare host and port, another scheme, a missing value, an unknown option and a
    // stray positional argument all give exit code 2.
    const struct {
        QStringList arguments;
        int exitCode;
        bool showMoneyFlow;
        QString serviceUrl;
    } cases[] = {
        {{}, -1, false, kCompiled},
        {{u"--money-flow"_s}, -1, true, kCompiled},
        {{u"--service-url"_s, u"http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm"_s},
         -1,
         false,
         u"http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm"_s},
        {{u"--service-url=https://h.example:99/KS/SDA/Go.asp?sn=sm"_s, u"--money-flow"_s},
         -1,
         true,
         u"https://h.example:99/KS/SDA/Go.asp?sn=sm"_s},
        {{u"--service-url"_s, u"127.0.0.1:8765"_s}, 2, false, {}},
        {{u"--service-url"_s, u"ftp://h/x"_s}, 2, false, {}},
        {{u"--service-url"_s}, 2, false, {}},
        {{u"--unknown"_s}, 2, false, {}},
        {{u"extra"_s}, 2, false, {}},
    };
    for (const auto& c : cases) {
        const CommandLine line =
            parseCommandLine(QStringList{u"tamsolet"_s} + c.arguments, kCompiled);
        const std::string name = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(line.exitCode, c.exitCode) << name;
        EXPECT_EQ(line.shouldExit(), c.exitCode >= 0) << name;
        if (c.exitCode < 0) {
            EXPECT_EQ(line.showMoneyFlow, c.showMoneyFlow) << name;
            EXPECT_EQ(line.serviceUrl, c.serviceUrl) << name;
        } else {
            // Any refusal must explain itself, so output cannot be empty.
            EXPECT_FALSE(line.output.isEmpty()) << name;
        }
    }
}

// Only the service's endpoint on a chosen host is taken: the pages' addresses are the base with
// "&a=..." appended, so a base such as ".../x" would make ".../x&a=login".
TEST(CommandLine, ServiceUrlOfAnotherPathOrQueryIsRefusedWithTheForm) {
    // Each address differs from the endpoint by path, by an added query parameter or by a
    // fragment, while the scheme, host and port are accepted freely.
    for (const QString& url : {u"https://h.example:99/x"_s, u"http://127.0.0.1:8765/"_s,
                               u"http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm&a=login"_s,
                               u"http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm#x"_s}) {
        const CommandLine line =
            parseCommandLine({u"tamsolet"_s, u"--service-url"_s, url}, kCompiled);
        EXPECT_EQ(line.exitCode, 2) << url.toStdString();
        EXPECT_TRUE(line.output.startsWith(u"Invalid --service-url"_s)) << url.toStdString();
        EXPECT_TRUE(line.output.contains(u"endpoint \"/KS/SDA/Go.asp?sn=sm\""_s))
            << line.output.toStdString();
    }
}

TEST(CommandLine, HelpNamesTheOptions) {
    const CommandLine line = parseCommandLine({u"tamsolet"_s, u"--help"_s}, kCompiled);
    // Help exits with 0, unlike the refusals' 2, and its text lists both options.
    EXPECT_EQ(line.exitCode, 0);
    EXPECT_TRUE(line.output.contains(u"--money-flow"_s));
    EXPECT_TRUE(line.output.contains(u"--service-url"_s));
}
