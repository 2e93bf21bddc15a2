// The help page as tamso-pack demo --service writes it, served by the built tamso-service and by
// nginx with deploy/nginx.conf: every file the page refers to is there.
#include "../tools/packprocess.h"
#include "httpexchange.h"
#include "testservers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

enum class ServerKind { Service, Nginx };

std::string kindName(const ::testing::TestParamInfo<ServerKind>& info) {
    return info.param == ServerKind::Service ? "TamsoService" : "Nginx";
}

const QString kHelpAddress = QStringLiteral("/KS/SDA/Go.asp?sn=sm&a=help");

// Every src and href of a page that names a file of the same server, resolved against the page's
// address; links within the page (#...) and to other hosts are left out.
std::set<std::string> referencedTargets(const QString& page) {
    static const QRegularExpression reference(
        QStringLiteral(R"re(\b(?:src|href)\s*=\s*["']([^"'#]+)[^"']*["'])re"),
        QRegularExpression::CaseInsensitiveOption);
    const QUrl base(QStringLiteral("http://127.0.0.1") + kHelpAddress);
    std::set<std::string> targets;
    for (auto match = reference.globalMatch(page); match.hasNext();) {
        const QUrl url = base.resolved(QUrl(match.next().captured(1)));
        if (url.host() == base.host() && url.port() == base.port())
            targets.insert(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
    }
    return targets;
}

class HelpPages : public ::testing::TestWithParam<ServerKind> {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        // nginx started as root reads the files from unprivileged worker processes.
        QFile::setPermissions(s_dir->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadGroup |
                                                 QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::ExeOther);
        s_run = pack({QStringLiteral("demo"), QDir(s_dir->path()).filePath(QStringLiteral("Data")),
                      QStringLiteral("--stocks"), QStringLiteral("60"), QStringLiteral("--funds"),
                      QStringLiteral("5"), QStringLiteral("--service"), content()});
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static QString content() { return QDir(s_dir->path()).filePath(QStringLiteral("content")); }

    void SetUp() override {
        ASSERT_EQ(s_run.exitCode, 0) << s_run.err.toStdString();
        if (GetParam() == ServerKind::Nginx && NginxServer::binary().isEmpty())
            GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh installs it)";
        if (GetParam() == ServerKind::Service)
            m_server = std::make_unique<ServiceServer>();
        else
            m_server = std::make_unique<NginxServer>();
        const QString failure = m_server->start(content());
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    std::optional<HttpAnswer> get(const std::string& target) {
        return Exchange(m_server->port(), Request("GET", target));
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline PackRun s_run;
    std::unique_ptr<TestServer> m_server;
};

} // namespace

TEST_P(HelpPages, EveryFileTheManualRefersToIsServed) {
    const std::optional<HttpAnswer> page = get(kHelpAddress.toStdString());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    const std::set<std::string> targets = referencedTargets(QString::fromStdString(page->body));
    // The manual's style sheet and screenshots at least.
    ASSERT_GE(targets.size(), 2u);
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const std::optional<HttpAnswer> answer = get(target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_FALSE(answer->body.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HelpPages,
                         ::testing::Values(ServerKind::Service, ServerKind::Nginx), kindName);
