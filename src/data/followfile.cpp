/*
 * Keeps the user's follow list (funds, stocks and two yyyymmdd numbers) as a small JSON file
 * handled by FollowStore. load() parses the file into m_state and moves an unusable file aside
 * instead of overwriting it. Every change goes through changeAndSave, which edits m_state and then
 * rewrites the whole file atomically. sharedFollowStore gives one process-wide store that is
 * loaded on first use and reports its load problem once.
 */
#include "data/followfile.h"

#include "data/atomicfile.h"
#include "data/datalog.h"
#include "data/fileerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <memory>

namespace tamso {

namespace {
// A follow list is a few names; anything much larger is not ours.
constexpr qint64 kMaxFollowFileSize = 1 << 20;

// The texts of the array member key, unique, empties dropped; nullopt when the member is not an
// array of texts. A missing member is an empty list when it may be missing.
std::optional<QStringList> readTextList(const nlohmann::json& doc, const char* key, bool required) {
    const auto member = doc.find(key);
    if (member == doc.end())
        return required ? std::nullopt : std::optional<QStringList>(QStringList());
    if (!member->is_array())
        return std::nullopt;
    QStringList texts;
    // A single non-string element rejects the whole list. Empty texts and repeats are dropped,
    // with first occurrences kept in order: ["a","","a","b"] gives ["a","b"].
    for (const nlohmann::json& each : *member) {
        if (!each.is_string())
            return std::nullopt;
        const QString text = QString::fromStdString(each.get<std::string>());
        if (!text.isEmpty() && !texts.contains(text))
            texts.append(text);
    }
    return texts;
}

// A yyyymmdd member; 0 when missing, nullopt when it is not such a number.
std::optional<qint32> readDate(const nlohmann::json& doc, const char* key) {
    const auto member = doc.find(key);
    if (member == doc.end())
        return 0;
    if (!member->is_number_integer())
        return std::nullopt;
    const auto value = member->get<std::int64_t>();
    // Only the numeric range is checked, not that the month and day exist.
    if (value < 0 || value > 99991231)
        return std::nullopt;
    return qint32(value);
}

nlohmann::ordered_json textArray(const QStringList& texts) {
    // ordered_json keeps the members in insertion order, which serializeFollowFile relies on.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const QString& text : texts)
        array.push_back(text.toStdString());
    return array;
}

} // namespace

std::optional<FollowState> parseFollowFile(const QByteArray& bytes) {
    // Parsing with exceptions off: bad JSON gives a discarded value instead of throwing.
    const nlohmann::json doc =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    // "funds" must be present, while "stocks" and both dates may be missing and default to an
    // empty list or 0.
    const std::optional<QStringList> funds = readTextList(doc, "funds", true);
    const std::optional<QStringList> stocks = readTextList(doc, "stocks", false);
    const std::optional<qint32> shown = readDate(doc, "shownDataTime");
    const std::optional<qint32> seen = readDate(doc, "seenReportDate");
    if (!funds || !stocks || !shown || !seen)
        return std::nullopt;
    // The struct is initialised by position, so this order must follow FollowState's member order.
    return FollowState{*funds, *shown, *stocks, *seen};
}

QByteArray serializeFollowFile(const FollowState& state) {
    // The members an older client reads come first and keep their form.
    nlohmann::ordered_json doc;
    doc["funds"] = textArray(state.funds);
    doc["shownDataTime"] = state.shownDataTime;
    doc["stocks"] = textArray(state.stocks);
    doc["seenReportDate"] = state.seenReportDate;
    // The JSON is indented by two spaces and ends with a newline.
    return QByteArray::fromStdString(doc.dump(2)) + '\n';
}

FollowStore::FollowStore(QString fileName)
    : m_fileName(std::move(fileName)) {}

QString FollowStore::defaultFileName() {
    // The user's own list lives with the user's data (the current folder, like Data/), not beside
    // the program, which an installed package keeps in a folder the user may not write.
    return QDir::current().filePath(QStringLiteral("Setting/follow.json"));
}

QString FollowStore::load() {
    // The state is cleared first, so any failure below leaves an empty list.
    m_state = {};
    QFile file(m_fileName);
    if (!file.exists())
        return {};
    // errno is cleared so that the value read after a failed open belongs to that open.
    errno = 0;
    // A file over the size limit is never read; it takes the damaged path and is moved aside.
    if (file.size() <= kMaxFollowFileSize && file.open(QIODevice::ReadOnly)) {
        if (const std::optional<FollowState> state = parseFollowFile(file.readAll())) {
            m_state = *state;
            return {};
        }
        // The file is closed before it is renamed below.
        file.close();
    } else if (file.size() <= kMaxFollowFileSize) {
        // A file of acceptable size that cannot be opened is reported and left in place, not
        // treated as damaged.
        const int errorNumber = errno;
        qCWarning(lcData) << "follow file" << m_fileName << "not read:" << file.errorString();
        return QStringLiteral("关注列表文件无法读取：%1（%2）")
            .arg(m_fileName, fileDeviceErrorText(file, errorNumber));
    }
    // Damaged: keep it aside under a free name, never overwrite it.
    QString aside = m_fileName + QStringLiteral(".damaged");
    // A free name is sought by counting: if follow.json.damaged exists, follow.json.damaged.1 is
    // tried, then .2, and so on.
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = m_fileName + QStringLiteral(".damaged.%1").arg(n);
    if (!QFile::rename(m_fileName, aside)) {
        qCWarning(lcData) << "damaged follow file" << m_fileName << "not moved aside";
        return QStringLiteral("关注列表文件已损坏，且无法改名保存：%1。关注列表暂时为空。")
            .arg(m_fileName);
    }
    qCWarning(lcData) << "damaged follow file" << m_fileName << "kept as" << aside;
    return QStringLiteral("关注列表文件已损坏，已另存为 %1，关注列表重新开始。").arg(aside);
}

bool FollowStore::follows(const QString& name) const {
    return m_state.funds.contains(name);
}

template <typename Change> void FollowStore::changeAndSave(Change change) {
    // m_state changes before save(), so if save throws, memory already holds the new state.
    change(m_state);
    save();
}

bool FollowStore::toggle(const QString& name) {
    // Returns the new state: true means the name is now followed.
    const bool follow = !follows(name);
    changeAndSave([&](FollowState& state) {
        if (follow)
            state.funds.append(name);
        else
            state.funds.removeAll(name);
    });
    return follow;
}

bool FollowStore::followsStock(const QString& code) const {
    return m_state.stocks.contains(code);
}

bool FollowStore::toggleStock(const QString& code) {
    const bool follow = !followsStock(code);
    changeAndSave([&](FollowState& state) {
        if (follow)
            state.stocks.append(code);
        else
            state.stocks.removeAll(code);
    });
    return follow;
}

void FollowStore::unfollow(const QStringList& funds, const QStringList& stocks) {
    // Names that are not in the lists are ignored, but the file is still rewritten.
    changeAndSave([&](FollowState& state) {
        for (const QString& name : funds)
            state.funds.removeAll(name);
        for (const QString& code : stocks)
            state.stocks.removeAll(code);
    });
}

void FollowStore::setShownDataTime(qint32 dataTime) {
    // An unchanged value skips the write.
    if (m_state.shownDataTime == dataTime)
        return;
    changeAndSave([&](FollowState& state) { state.shownDataTime = dataTime; });
}

void FollowStore::setSeenReportDate(qint32 reportDate) {
    if (m_state.seenReportDate == reportDate)
        return;
    changeAndSave([&](FollowState& state) { state.seenReportDate = reportDate; });
}

void FollowStore::save() const {
    const QFileInfo info(m_fileName);
    // Creates the Setting folder on first save.
    if (!QDir().mkpath(info.absolutePath()))
        throw FileWriteError(m_fileName, QStringLiteral("folder cannot be created"),
                             QStringLiteral("无法创建所在的文件夹"));
    writeFileAtomically(m_fileName, serializeFollowFile(m_state));
}

FollowStore& sharedFollowStore(QString* problem) {
    // Function-local statics: the store is created and loaded on the first call only, and later
    // calls reuse it.
    static std::unique_ptr<FollowStore> store;
    static QString firstProblem;
    static bool reported = false;
    if (!store) {
        store = std::make_unique<FollowStore>(FollowStore::defaultFileName());
        firstProblem = store->load();
    }
    // The load problem goes only to the first caller that passes a pointer; calls with nullptr do
    // not use it up.
    if (problem && !reported) {
        *problem = firstProblem;
        reported = true;
    }
    return *store;
}

} // namespace tamso
