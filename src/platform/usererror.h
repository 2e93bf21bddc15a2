#pragma once

#include <QString>

#include <exception>

namespace tamso {

// Why an operation failed, for the user: Chinese whatever the locale, made from the error's kind
// and code, never from its English what(), which belongs in the log. Without a file name.
QString userErrorReason(const std::exception& error);

// The whole sentence for the user: names the file when the error is about one; for an error of
// no kind known here, its own message.
QString userErrorText(const std::exception& error);

} // namespace tamso
