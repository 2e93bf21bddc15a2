#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamso {

// The funds and stocks the user follows, the data date the client last showed their moves for
// and the latest report period the user has seen the moves of.
// Funds are kept by name: a fund's number changes from one data set to the next. Stocks are kept
// by their six-digit code, which outlives a change of name.
//
// File form (UTF-8 JSON):
//   {"funds": ["name", ...], "shownDataTime": 20120331,
//    "stocks": ["600519", ...], "seenReportDate": 20111231}
// Only "funds" is required; the others may be missing (empty, 0). "stocks" and "seenReportDate"
// came later: a reader that knows only the first two still reads the file. Names and codes are
// unique and kept in the order they were followed.
struct FollowState {
    QStringList funds;
    qint32 shownDataTime = 0;
    QStringList stocks;
    qint32 seenReportDate = 0;
};

// nullopt when bytes are not such a document (bad JSON, wrong types, a name that is not text).
// Never throws.
std::optional<FollowState> parseFollowFile(const QByteArray& bytes);
QByteArray serializeFollowFile(const FollowState& state);

// Reads and writes the follow file of the client ("Setting/follow.json" under the current
// folder, with the user's Data/).
//
// - A missing file is an empty list.
// - A damaged file is renamed aside ("follow.json.damaged", then ".damaged.1", ...) so nothing
//   the user had is overwritten, and load() says so once in its result; the list starts empty.
// - Every change is written at once, atomically (a half-written file never replaces the old one).
//   A failed write (read-only folder, full disk) throws FileWriteError; the list in memory keeps
//   the change for this run.
class FollowStore {
public:
    explicit FollowStore(QString fileName);

    // Problem text for the user when the file was damaged (kept aside under the name given) or
    // could not be read; empty when all is well. Called once at start.
    QString load();

    const FollowState& state() const { return m_state; }
    bool follows(const QString& name) const;
    // Adds or removes name; returns whether it is followed now. Writes the file.
    bool toggle(const QString& name);
    bool followsStock(const QString& code) const;
    // Adds or removes the stock code; returns whether it is followed now. Writes the file.
    bool toggleStock(const QString& code);
    // Stops following the named funds and stock codes (those not followed are ignored). Writes
    // the file once.
    void unfollow(const QStringList& funds, const QStringList& stocks);
    void setShownDataTime(qint32 dataTime);
    // The latest report period whose moves the user has been shown. Writes the file.
    void setSeenReportDate(qint32 reportDate);
    const QString& fileName() const { return m_fileName; }

    static QString defaultFileName();

private:
    // Applies change to the state and writes the file; the change holds in memory when the
    // write throws.
    template <typename Change> void changeAndSave(Change change);

    void save() const;

    QString m_fileName;
    FollowState m_state;
};

// The follow list of this run: loaded from FollowStore::defaultFileName() on first use. The first
// call's problem text (a damaged file kept aside) goes to problem, later calls give none, so it is
// reported once.
FollowStore& sharedFollowStore(QString* problem = nullptr);

} // namespace tamso
