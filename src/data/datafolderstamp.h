#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace tamso {

// The identity of the data files in a folder at one moment: name, size, change time and file id
// of each table and reference file (".mem", ".dat"). An update puts new files in place by
// renaming, so any new publication gives another stamp, also one of the same sizes.
struct DataFolderStamp {
    struct File {
        QString name;
        qint64 size = 0;
        qint64 changedMs = 0; // the file's last status change, in ms since the epoch
        quint64 id = 0;       // the file system's number of the file (inode), 0 where unknown

        bool operator==(const File&) const = default;
    };
    QList<File> files; // sorted by name

    bool operator==(const DataFolderStamp&) const = default;
};

// The stamp of dataDir now; empty for a missing folder.
DataFolderStamp stampDataFolder(const QString& dataDir);

} // namespace tamso
