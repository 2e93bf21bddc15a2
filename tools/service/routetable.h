#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamso::service {

// A document the service answers at a fixed address: its file, relative to the content folder,
// the content type it is sent with, and the file it is only served together with (a signed
// document and its signature), if any.
struct FixedDocument {
    std::string_view file;
    std::string_view contentType;
    std::string_view pairedWith = {};
};

// Every document of the fixed table. With the help assets and update files found at start, these
// are the only files the content store reads.
const std::vector<FixedDocument>& fixedDocuments();

// The file of the document that the query of "/KS/SDA/Go.asp" names, or nothing. The query is
// taken raw (not percent-decoded), as nginx's $arg_ variables take it: key names match without
// regard to case, the first occurrence of a key counts, other keys are ignored, and a missing key
// equals an empty one. sn must be "sm"; a, t and d are compared as exact strings against the
// table, so "d=010" names nothing.
std::optional<std::string_view> goDocumentFile(std::string_view rawQuery);

// The file served at a path (percent-decoded, without the query) below "/KS/SDA/" other than
// "Go.asp": a help asset "/KS/SDA/help/<name>", a signed document of the update channel
// ("/KS/SDA/upd/manifest.sig", ".../roots", ".../keys.json", ".../keys.sig") or
// an update file "/KS/SDA/upd/<sha256 hex>". Nothing for any other path. The result is only a
// key into the content store.
std::optional<std::string> assetFile(std::string_view path);

// [a-z0-9-]+\.(png|css)
bool isHelpAssetName(std::string_view name);
// Exactly 64 lowercase hexadecimal characters.
bool isUpdateFileName(std::string_view name);

// The update channel's manifest, its signature and the release keys that sign it.
inline constexpr std::string_view kManifestFile = "update/manifest.json";
inline constexpr std::string_view kSignatureFile = "update/manifest.sig";
inline constexpr std::string_view kKeyListFile = "update/keys.json";

// The folders, relative to the content folder, whose matching files the store reads at start.
inline constexpr std::string_view kHelpFolder = "help";
inline constexpr std::string_view kUpdateFilesFolder = "update/files";

// The Cache-Control value a file is sent with, empty for none: the update channel's
// content-addressed files never change under their name ("immutable"); its other documents
// (manifest, signature) change with every publication, so caches must ask each time ("no-cache").
std::string_view cacheControlOf(std::string_view file);

// Content types of the files found at start (fixed documents carry theirs in the table).
std::string_view helpAssetContentType(std::string_view name);
inline constexpr std::string_view kUpdateFileContentType = "application/octet-stream";

} // namespace tamso::service
