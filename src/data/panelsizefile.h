#pragma once

#include <QSize>
#include <QString>

namespace tamso {

// The sizes the user gave the client's panels, kept from one run to the next in an INI file,
// one group per panel:
//
//   [HoldersPanel]
//   width=760
//   height=540
//
// Read and written through QSettings, which replaces the file only when the new one is complete.
class PanelSizeFile {
public:
    explicit PanelSizeFile(QString fileName);

    // "Setting/panels.ini" under the current folder, beside the follow list.
    static QString defaultFileName();
    const QString& fileName() const { return m_fileName; }

    // The stored size of panel when it is one a window can have: both sides at least the
    // smallest panel size and at most those of screen (an invalid screen sets no upper bound).
    // Otherwise fallback: a missing file or panel silently, a damaged file or an absurd size
    // with a warning. Never throws.
    QSize restore(const QString& panel, QSize screen, QSize fallback) const;
    // Stores size for panel, keeping the other panels' sizes; a damaged file is written anew
    // with what of it could be read. False, with a warning, when the file cannot be written.
    bool store(const QString& panel, QSize size) const;

    // Smaller than this no panel is useful; a stored size below it counts as absurd.
    static constexpr QSize kSmallestSize{160, 120};

private:
    QString m_fileName;
};

} // namespace tamso
