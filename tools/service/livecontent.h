#pragma once

#include "contentstore.h"

#include <QString>

#include <memory>
#include <mutex>

namespace tamso::service {

// The content the service answers from, replaced whole when the folder is read again: a request
// takes the store of one moment and keeps it while its answer is sent, so it never sees part of
// one publication and part of another, and a failed reload leaves the previous store in place.
class LiveContent {
public:
    // Reads root; throws std::runtime_error as ContentStore::load does.
    explicit LiveContent(QString root);

    // Reads the folder again and switches to it. When it cannot be read, logs why, keeps the
    // content read before and returns false.
    bool reload();

    std::shared_ptr<const ContentStore> current() const;

private:
    QString m_root;
    mutable std::mutex m_mutex;
    std::shared_ptr<const ContentStore> m_store;
};

} // namespace tamso::service
