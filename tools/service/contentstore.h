#pragma once

#include "openfile.h"

#include <QString>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tamso::service {

// One file of the content folder and how it is answered.
struct ContentEntry {
    std::shared_ptr<const OpenFile> file;
    std::string contentType;  // with its charset where it has one
    std::string cacheControl; // empty: none sent
    // Strong: an update file's SHA-256 (its name); for other files their inode, modification time
    // and size, so that opening a large file never means reading it.
    std::string etag;
    std::string lastModified; // the file time as an HTTP date
    std::time_t modified = 0; // the file time in whole seconds
};

// The content the service answers with: the fixed documents of the route table and the help
// assets and update files whose names the route table accepts, each opened when the folder is
// read (update files also read once, to check their hash). Requests never look files up by name;
// they are answered from the files opened then.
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
