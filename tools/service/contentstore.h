#pragma once

#include <QString>

#include <ctime>
#include <map>
#include <string>
#include <string_view>

namespace tamso::service {

// One file of the content folder, held in memory.
struct ContentEntry {
    std::string bytes;
    std::string contentType;  // with its charset where it has one
    std::string etag;         // strong: the quoted SHA-256 of the bytes
    std::string lastModified; // the file time as an HTTP date
    std::time_t modified = 0; // the file time in whole seconds
};

// The content the service answers with, read once at start from the content folder: the fixed
// documents of the route table and the help assets and update files whose names the route table
// accepts. Nothing is read from disk afterwards, so no request ever reaches the file system.
class ContentStore {
public:
    // Reads root. A missing document is logged and left out (its address then answers 404).
    // Throws std::runtime_error when root is not a readable folder.
    static ContentStore load(const QString& root);

    // The entry of a file relative to the content folder ("moneyflow/gg0.xml"), or nullptr.
    const ContentEntry* find(std::string_view file) const;
    std::size_t size() const { return m_entries.size(); }

private:
    void add(const QString& root, std::string_view file, std::string_view contentType);

    std::map<std::string, ContentEntry, std::less<>> m_entries;
};

} // namespace tamso::service
