#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tamso {

// The service address the user chose, kept in Setting/service.url of the working folder: one
// line, a base address of the service's form (see parseServiceBase). It replaces the compiled
// address; a --service-url on the command line replaces it in turn.
QString serviceSettingFile(const QString& workFolder);

// The address in the file's bytes: the first line without surrounding blanks, when it is a base
// address of the service's form; std::nullopt otherwise.
std::optional<QString> parseServiceSetting(const QByteArray& bytes);

// The address kept in workFolder, or nothing (no file, or one that is not an address; logged).
std::optional<QString> readServiceSetting(const QString& workFolder);

// Keeps address (which must be a base address) in workFolder, replacing the file whole.
// Throws FileWriteError.
void writeServiceSetting(const QString& workFolder, const QString& address);

} // namespace tamso
