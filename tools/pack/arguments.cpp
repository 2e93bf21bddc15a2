/*
 * Splits a command's argument list into positional arguments and named options, checks each option
 * name against the command's value and flag lists, and checks the positional count against its
 * bounds.
 */
#include "arguments.h"

#include "command.h"

#include "platform/buildsettings.h"

namespace tamso {

Arguments parseArguments(const QStringList& arguments, const QStringList& valueOptions,
                         const QStringList& flagOptions, int minPositional, int maxPositional) {
    Arguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Anything not starting with "--", and a bare "--" itself, is positional, so "-k" or "-"
        // pass through unchanged.
        if (!argument.startsWith(QStringLiteral("--")) || argument.size() == 2) {
            parsed.positional.append(argument);
            continue;
        }
        QString name = argument.mid(2);
        QString value;
        bool hasValue = false;
        const qsizetype equals = name.indexOf(u'=');
        if (equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
            hasValue = true;
        }
        if (valueOptions.contains(name)) {
            if (!hasValue) {
                if (i + 1 >= arguments.size())
                    throw UsageError("option --" + name.toStdString() + " needs a value");
                // The next argument becomes the value even when it starts with "--", so "--key
                // --raw" sets the key to "--raw".
                value = arguments[++i];
            }
        } else if (flagOptions.contains(name)) {
            if (hasValue)
                throw UsageError("option --" + name.toStdString() + " takes no value");
        } else {
            throw UsageError("unknown option --" + name.toStdString());
        }
        // Flags are stored with an empty value, and a repeated option keeps its last value because
        // insert replaces.
        parsed.options.insert(name, value);
    }
    if (parsed.positional.size() < minPositional ||
        (maxPositional >= 0 && parsed.positional.size() > maxPositional))
        throw UsageError("wrong number of arguments");
    return parsed;
}

QString keyOption(const Arguments& arguments) {
    return arguments.value(QStringLiteral("key"), compiledDataKey());
}

} // namespace tamso
