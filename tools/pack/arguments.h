#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tamso {

// A command's arguments split into positional ones and options ("--name value", "--name=value"
// or a bare "--flag").
struct Arguments {
    QStringList positional;
    QHash<QString, QString> options;

    bool has(const QString& option) const { return options.contains(option); }
    QString value(const QString& option, const QString& fallback) const {
        return options.value(option, fallback);
    }
};

// Throws UsageError for an option not listed, a missing option value, or a positional count
// outside [minPositional, maxPositional] (maxPositional < 0: no upper limit).
Arguments parseArguments(const QStringList& arguments, const QStringList& valueOptions,
                         const QStringList& flagOptions, int minPositional, int maxPositional);

// The data-file key: --key when given (may be empty), otherwise the key built into the tools.
QString keyOption(const Arguments& arguments);

} // namespace tamso
