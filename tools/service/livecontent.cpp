#include "livecontent.h"

#include "servicelog.h"

#include <exception>
#include <utility>

namespace tamso::service {

// Unlike reload(), nothing here catches an exception from the first load, so a failed load makes
// construction fail.
LiveContent::LiveContent(QString root)
    : m_root(std::move(root))
    , m_store(std::make_shared<const ContentStore>(ContentStore::load(m_root))) {}

bool LiveContent::reload() {
    std::shared_ptr<const ContentStore> fresh;
    try {
        // The load runs outside the lock, so current() callers are not held up while the files are
        // read.
        fresh = std::make_shared<const ContentStore>(ContentStore::load(m_root));
    } catch (const std::exception& error) {
        qCWarning(lcService).noquote()
            << "reloading the content failed; still serving the content read before:"
            << error.what();
        return false;
    }
    const std::size_t files = fresh->size();
    {
        const std::lock_guard lock(m_mutex);
        // Only the pointer swap is locked; after it, fresh holds the previous store.
        m_store.swap(fresh);
    }
    // The previous store is released here, or by the last answer still sending from it.
    qCInfo(lcService).noquote() << QStringLiteral("reloaded %1 (%2 files)").arg(m_root).arg(files);
    return true;
}

// The caller gets its own shared owner, so its store stays alive across a later reload.
std::shared_ptr<const ContentStore> LiveContent::current() const {
    const std::lock_guard lock(m_mutex);
    return m_store;
}

} // namespace tamso::service
