#pragma once

#include <QString>

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tamso::service {

// One file of the content folder, held in memory.
struct ContentEntry {
    std::string bytes;
    std::string contentType;  // with its charset where it has one
    std::string cacheControl; // empty: none sent
    std::string etag;         // strong: the quoted SHA-256 of the bytes
    std::string lastModified; // the file time as an HTTP date
    std::time_t modified = 0; // the file time in whole seconds
};

// The content the service answers with, read whole from the content folder: the fixed documents
// of the route table and the help assets and update files whose names the route table accepts.
// Nothing is read from disk afterwards, so no request ever reaches the file system.
//
// A store is one consistent moment of the folder: a file that changes, appears or disappears
// while the folder is read makes the reading start again, a document served only with its pair
// (the manifest and its signature) is refused without it, and an update file whose bytes do not
// hash to its name (a copy still being written) is left out.
class ContentStore {
public:
    // Called after each file is read, with its name relative to the content folder.
    using ReadObserver = std::function<void(std::string_view file)>;

    // Reads root. A missing document is logged and left out (its address then answers 404).
    // Throws std::runtime_error when root is not a readable folder, when it kept changing over
    // every attempt to read it, or when a document of a pair is there without the other.
    static ContentStore load(const QString& root, const ReadObserver& afterRead = {});

    // The entry of a file relative to the content folder ("moneyflow/gg0.xml"), or nullptr.
    const ContentEntry* find(std::string_view file) const;
    std::size_t size() const { return m_entries.size(); }

private:
    class Reading;

    std::map<std::string, ContentEntry, std::less<>> m_entries;
};

} // namespace tamso::service
