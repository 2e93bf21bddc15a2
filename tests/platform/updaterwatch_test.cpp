// The top-level window list against a real X server: an Xvfb of the test's own.
#include "platform/updaterwatch.h"
#include "platform/windowlist.h"
#include "support/privatexserver.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tamso;

namespace {

// A client of the X server that makes windows the way another program would.
class XClient {
public:
    // Connects to the given display and keeps its first screen; windows are made as children of
    // that screen's root, so they are top-level.
    explicit XClient(const QString& display) {
        const QByteArray name = display.toLocal8Bit();
        m_connection = xcb_connect(name.constData(), nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~XClient() { xcb_disconnect(m_connection); }

    // Makes a 100 × 100 top-level window, sets _NET_WM_NAME as UTF8_STRING and WM_NAME as STRING
    // only for the titles given, maps it and waits for the server, so the list under test sees it
    // at once.
    xcb_window_t window(const QByteArray& utf8Title, const QByteArray& latin1Title = {}) {
        const xcb_window_t id = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, m_screen->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, 0, nullptr);
        if (!utf8Title.isEmpty())
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_NAME"),
                                atom("UTF8_STRING"), 8, uint32_t(utf8Title.size()),
                                utf8Title.constData());
        if (!latin1Title.isEmpty())
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME,
                                XCB_ATOM_STRING, 8, uint32_t(latin1Title.size()),
                                latin1Title.constData());
        xcb_map_window(m_connection, id);
        sync();
        return id;
    }
    void destroy(xcb_window_t id) {
        xcb_destroy_window(m_connection, id);
        sync();
    }
    // What a window manager keeps: the list of its managed windows on the root.
    void setClientList(const std::vector<xcb_window_t>& windows) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_screen->root,
                            atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, uint32_t(windows.size()),
                            windows.data());
        sync();
    }

private:
    // Interns the name, creating the atom when the server lacks it since only_if_exists is 0; the
    // reply is the caller's to free, as xcb requires.
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t result = reply->atom;
        std::free(reply);
        return result;
    }
    // X carries out a client's requests in order, so once the reply to this round trip arrives
    // every request sent before it has taken effect.
    void sync() {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
};

const QString kUpdaterTitle = QStringLiteral("更新");

// The window list under test on a private X server, with another client making windows there.
class TopLevelWindowListOnX : public ::testing::Test {
protected:
    // Skips when no Xvfb could start; the list is opened before the client connects, and m_client
    // stays empty until the display is known.
    void SetUp() override {
        if (m_server.display().isEmpty())
            GTEST_SKIP() << "Xvfb is not available";
        m_list = TopLevelWindowList::open(m_server.display());
        ASSERT_NE(m_list, nullptr);
        m_client.emplace(m_server.display());
    }

    // Declared first, so the server starts before the list and the client and is destroyed after
    // them.
    PrivateXServer m_server;
    std::unique_ptr<TopLevelWindowList> m_list;
    std::optional<XClient> m_client;
};

} // namespace

// Only the whole title matches: a window whose title starts with it is another window, a prefix of
// it finds nothing, and destroying the window removes it from the answer.
TEST_F(TopLevelWindowListOnX, FindsTheUpdaterWindowByItsExactTitleUntilItCloses) {
    EXPECT_EQ(m_list->hasWindowTitled(kUpdaterTitle), false);

    const xcb_window_t other = m_client->window(QByteArrayLiteral("更新中"));
    EXPECT_EQ(m_list->hasWindowTitled(kUpdaterTitle), false) << "a longer title is another window";

    const xcb_window_t updater = m_client->window(kUpdaterTitle.toUtf8());
    EXPECT_EQ(m_list->hasWindowTitled(kUpdaterTitle), true);
    EXPECT_EQ(m_list->hasWindowTitled(QStringLiteral("更")), false);

    m_client->destroy(updater);
    EXPECT_EQ(m_list->hasWindowTitled(kUpdaterTitle), false);
    m_client->destroy(other);
}

// A window with only the older WM_NAME property, of type STRING, is found as well.
TEST_F(TopLevelWindowListOnX, ReadsTheOldLatin1NameToo) {
    m_client->window({}, QByteArrayLiteral("Update"));
    EXPECT_EQ(m_list->hasWindowTitled(QStringLiteral("Update")), true);
}

// Once a _NET_CLIENT_LIST exists, only windows named in it count: the mapped updater window is
// ignored until it is added.
TEST_F(TopLevelWindowListOnX, TrustsTheWindowManagersClientListWhenThereIsOne) {
    const xcb_window_t managed = m_client->window(QByteArrayLiteral("Tamsolet V1.0.0.1"));
    const xcb_window_t unmanaged = m_client->window(kUpdaterTitle.toUtf8());
    m_client->setClientList({managed});
    EXPECT_EQ(m_list->hasWindowTitled(kUpdaterTitle), false);
    m_client->setClientList({managed, unmanaged});
    EXPECT_EQ(m_list->hasWindowTitled(kUpdaterTitle), true);
}

// A display with no server answering gives nullptr.
TEST(TopLevelWindowList, NoDisplayGivesNoList) {
    EXPECT_EQ(TopLevelWindowList::open(QStringLiteral(":4711")), nullptr);
}

namespace {

// A window list that answers as told.
class ScriptedWindowList : public TopLevelWindowList {
public:
    // Keeps a pointer to the caller's answer and reads it on each call, so a test can change the
    // answer after the watch owns the list.
    explicit ScriptedWindowList(std::optional<bool>* answer)
        : m_answer(answer) {}
    std::optional<bool> hasWindowTitled(const QString&) override { return *m_answer; }

private:
    std::optional<bool>* m_answer;
};

} // namespace

// Running means a listed window or a live process: a listed window counts even with pid 0, and a
// live process counts when no window is listed or the list cannot be asked; watchesWindows reports
// whether the list answered.
TEST(UpdaterWatch, RunsWhileItsWindowIsListedOrItsProcessLives) {
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted(5000));
    const qint64 alive = sleeper.processId();
    const struct {
        std::optional<bool> windowListed; // nullopt: the window system cannot be asked
        qint64 pid;
        bool running;
    } cases[] = {
        {true, alive, true},
        // The window not yet (or never) listed: still at work.
        {false, alive, true},
        // The window belongs to a process the client did not start.
        {true, 0, true},
        {false, 0, false},
        {std::nullopt, alive, true},
        {std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << (c.windowListed ? int(*c.windowListed) : -1)
                                        << ", pid " << c.pid);
        std::optional<bool> answer = c.windowListed;
        UpdaterWatch watch(std::make_unique<ScriptedWindowList>(&answer), kUpdaterTitle);
        watch.setProcessId(c.pid);
        EXPECT_EQ(watch.updaterRunning(), c.running);
        EXPECT_EQ(watch.watchesWindows(), c.windowListed.has_value());
    }
    // The sleeper is killed and reaped so no 30-second process outlives the test.
    sleeper.kill();
    sleeper.waitForFinished(5000);
}

// Once the list answers nullopt the watch stops asking it: with no process id set it reports not
// running, and a later true is never read.
TEST(UpdaterWatch, LostWindowSystemLeavesTheProcessToDecide) {
    std::optional<bool> answer = true;
    UpdaterWatch watch(std::make_unique<ScriptedWindowList>(&answer), kUpdaterTitle);
    EXPECT_TRUE(watch.updaterRunning());
    answer = std::nullopt;
    EXPECT_FALSE(watch.updaterRunning());
    EXPECT_FALSE(watch.watchesWindows());
    answer = true; // never asked again
    EXPECT_FALSE(watch.updaterRunning());
}

// With no list the process alone decides: no id gives false, a live sleeper true, and the same id
// after it is killed and reaped false.
TEST(UpdaterWatch, WithoutAWindowListFollowsTheProcess) {
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted(5000));
    UpdaterWatch watch(nullptr, kUpdaterTitle);
    EXPECT_FALSE(watch.updaterRunning()) << "no process known yet";
    watch.setProcessId(sleeper.processId());
    EXPECT_TRUE(watch.updaterRunning());
    sleeper.kill();
    sleeper.waitForFinished(5000); // reaped: the id is gone
    EXPECT_FALSE(watch.updaterRunning());
}

TEST(UpdaterWatch, AFinishedProcessNobodyCollectedIsNotRunning) {
    // The updater is started detached; where the system's reaper does not collect it, its
    // finished process stays in the table and still answers signal 0.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    const auto collect = qScopeGuard([child] { waitpid(child, nullptr, 0); });
    bool finished = false;
    // Polls /proc for up to 250 × 20 ms = 5 s until the state after the command name is Z, that is
    // finished but not collected.
    for (int i = 0; i < 250 && !finished; ++i) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        finished = stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
        if (!finished)
            QThread::msleep(20);
    }
    ASSERT_TRUE(finished) << "the child did not finish";
    // Signal 0 still succeeds here, so processRunning must look past it to see that the process
    // has finished.
    ASSERT_EQ(::kill(child, 0), 0) << "still in the process table";
    EXPECT_FALSE(UpdaterWatch::processRunning(child));
}
