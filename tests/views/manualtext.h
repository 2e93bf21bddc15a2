#pragma once

#include <QFile>
#include <QString>

namespace tamso::test {

// The user manual's text, so that a test can hold what it tells the user to what the view does.
inline QString manualText() {
    QFile file(QStringLiteral(TAMSO_MANUAL_FILE));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace tamso::test
