#include "data/followfile.h"

#include "data/atomicfile.h"
#include "data/datalog.h"
#include "data/fileerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>

namespace tamso {

namespace {
// A follow list is a few names; anything much larger is not ours.
constexpr qint64 kMaxFollowFileSize = 1 << 20;
} // namespace

std::optional<FollowState> parseFollowFile(const QByteArray& bytes) {
    const nlohmann::json doc =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    FollowState state;
    const auto funds = doc.find("funds");
    if (funds == doc.end() || !funds->is_array())
        return std::nullopt;
    for (const nlohmann::json& name : *funds) {
        if (!name.is_string())
            return std::nullopt;
        const QString text = QString::fromStdString(name.get<std::string>());
        if (!text.isEmpty() && !state.funds.contains(text))
            state.funds.append(text);
    }
    if (const auto shown = doc.find("shownDataTime"); shown != doc.end()) {
        if (!shown->is_number_integer())
            return std::nullopt;
        const auto value = shown->get<std::int64_t>();
        if (value < 0 || value > 99991231)
            return std::nullopt;
        state.shownDataTime = qint32(value);
    }
    return state;
}

QByteArray serializeFollowFile(const FollowState& state) {
    nlohmann::ordered_json doc;
    doc["funds"] = nlohmann::ordered_json::array();
    for (const QString& name : state.funds)
        doc["funds"].push_back(name.toStdString());
    doc["shownDataTime"] = state.shownDataTime;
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
    m_state = {};
    QFile file(m_fileName);
    if (!file.exists())
        return {};
    errno = 0;
    if (file.size() <= kMaxFollowFileSize && file.open(QIODevice::ReadOnly)) {
        if (const std::optional<FollowState> state = parseFollowFile(file.readAll())) {
            m_state = *state;
            return {};
        }
        file.close();
    } else if (file.size() <= kMaxFollowFileSize) {
        const int errorNumber = errno;
        qCWarning(lcData) << "follow file" << m_fileName << "not read:" << file.errorString();
        return QStringLiteral("关注列表文件无法读取：%1（%2）")
            .arg(m_fileName, fileDeviceErrorText(file, errorNumber));
    }
    // Damaged: keep it aside under a free name, never overwrite it.
    QString aside = m_fileName + QStringLiteral(".damaged");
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

bool FollowStore::toggle(const QString& name) {
    const bool follow = !follows(name);
    if (follow)
        m_state.funds.append(name);
    else
        m_state.funds.removeAll(name);
    save();
    return follow;
}

void FollowStore::setShownDataTime(qint32 dataTime) {
    if (m_state.shownDataTime == dataTime)
        return;
    m_state.shownDataTime = dataTime;
    save();
}

void FollowStore::save() const {
    const QFileInfo info(m_fileName);
    if (!QDir().mkpath(info.absolutePath()))
        throw FileWriteError(m_fileName, QStringLiteral("folder cannot be created"),
                             QStringLiteral("无法创建所在的文件夹"));
    writeFileAtomically(m_fileName, serializeFollowFile(m_state));
}

} // namespace tamso
