#pragma once

#include <QUrl>

namespace tamso {

// Whether url is an http or https address: the only kinds the programs fetch from.
bool isWebScheme(const QUrl& url);
// A valid http or https address that names a host.
bool isWebAddress(const QUrl& url);

} // namespace tamso
