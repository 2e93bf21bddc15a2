/*
 * Keeps each panel's window size in an INI file between runs. restore reads both sides through
 * QSettings and checks them against the smallest panel size and the screen before using them. At
 * each step where the file, the panel or a usable value is missing, it falls back. store writes
 * both sides of one panel and reports whether the file could be written.
 */
#include "data/panelsizefile.h"

#include "data/datalog.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace tamso {

namespace {

// One side of a stored size; nullopt when the text is not a whole number.
std::optional<int> storedSide(const QSettings& settings, const QString& key) {
    // An absent key gives an invalid variant; text such as " 760 " passes after trimming, while
    // "760px" or "" fails toInt.
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const int side = value.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(side) : std::nullopt;
}

bool sideFits(int side, int smallest, int largest) {
    // A largest side of zero or below means no upper bound, which is how an invalid screen (width
    // -1) lets any large size through.
    return side >= smallest && (largest <= 0 || side <= largest);
}

} // namespace

PanelSizeFile::PanelSizeFile(QString fileName)
    : m_fileName(std::move(fileName)) {}

QString PanelSizeFile::defaultFileName() {
    // With the user's other settings in the current folder, not beside the program.
    return QDir::current().filePath(QStringLiteral("Setting/panels.ini"));
}

QSize PanelSizeFile::restore(const QString& panel, QSize screen, QSize fallback) const {
    if (!QFileInfo::exists(m_fileName)) {
        qCInfo(lcData) << "no panel size file" << m_fileName << "yet;" << panel
                       << "opens at its default size";
        return fallback;
    }
    const QSettings settings(m_fileName, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        qCWarning(lcData) << "panel size file" << m_fileName << "not read (damaged or unreadable);"
                          << panel << "opens at its default size";
        return fallback;
    }
    const QString width = panel + QStringLiteral("/width");
    const QString height = panel + QStringLiteral("/height");
    // Only when both sides are absent is the panel silently unknown; one side without the other
    // falls to the warning below, since storedSide gives nullopt for it.
    if (!settings.contains(width) && !settings.contains(height)) {
        qCInfo(lcData) << "panel size file" << m_fileName << "has no size for" << panel
                       << "; it opens at its default size";
        return fallback;
    }
    const std::optional<int> w = storedSide(settings, width);
    const std::optional<int> h = storedSide(settings, height);
    // With a 1920 x 1080 screen, a stored width of 100 is below 160 and a width of 2500 is above
    // 1920: either way the fallback is used.
    if (!w || !h || !sideFits(*w, kSmallestSize.width(), screen.width()) ||
        !sideFits(*h, kSmallestSize.height(), screen.height())) {
        qCWarning(lcData).noquote()
            << "panel size file" << m_fileName << "holds no usable size for" << panel
            << QStringLiteral("(%1 x %2 on a screen of %3 x %4);")
                   .arg(settings.value(width).toString(), settings.value(height).toString())
                   .arg(screen.width())
                   .arg(screen.height())
            << "it opens at its default size";
        return fallback;
    }
    return {*w, *h};
}

bool PanelSizeFile::store(const QString& panel, QSize size) const {
    // The folder is made first; when that fails, nothing is written.
    if (!QDir().mkpath(QFileInfo(m_fileName).absolutePath())) {
        qCWarning(lcData) << "panel size not kept: folder of" << m_fileName << "cannot be made";
        return false;
    }
    QSettings settings(m_fileName, QSettings::IniFormat);
    settings.setValue(panel + QStringLiteral("/width"), size.width());
    settings.setValue(panel + QStringLiteral("/height"), size.height());
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError:
        return true;
    case QSettings::FormatError:
        // What could be parsed of a damaged file is written back with the new size.
        qCWarning(lcData) << "damaged panel size file" << m_fileName << "written anew";
        return true;
    case QSettings::AccessError:
        break;
    }
    qCWarning(lcData) << "panel size not kept:" << m_fileName << "cannot be written";
    return false;
}

} // namespace tamso
