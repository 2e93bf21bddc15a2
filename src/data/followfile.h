#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamso {

// The funds the user follows and the data date the client last showed their moves for.
// Funds are kept by name: a fund's number changes from one data set to the next.
//
// File form (UTF-8 JSON): {"funds": ["name", ...], "shownDataTime": 20120331}
// "shownDataTime" may be missing (0). Names are unique and kept in the order they were followed.
struct FollowState {
    QStringList funds;
    qint32 shownDataTime = 0;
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
    void setShownDataTime(qint32 dataTime);
    const QString& fileName() const { return m_fileName; }

    static QString defaultFileName();

private:
    void save() const;

    QString m_fileName;
    FollowState m_state;
};

} // namespace tamso
