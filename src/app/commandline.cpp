/*
 * Turns the program's arguments into a CommandLine with QCommandLineParser, stopping at the first
 * thing that ends the program: a parse failure, a help request or a stray positional argument.
 * Otherwise it fills in the flags and the service address, and checks the address only when the
 * user gave one. main calls it twice, once on the raw arguments and once after the application
 * object has removed Qt's own options, so each call builds a fresh parser.
 */
#include "commandline.h"

#include "platform/serviceaddress.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace tamso {

CommandLine parseCommandLine(const QStringList& arguments, const QString& compiledServiceUrl) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tamsolet: how private funds trade A shares."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption moneyFlow(QStringLiteral("money-flow"),
                                       QStringLiteral("Show the money-flow view's button."));
    const QCommandLineOption serviceUrl(
        QStringLiteral("service-url"),
        QStringLiteral("The service's base address: its scheme, host and port followed by "
                       "/KS/SDA/Go.asp?sn=sm, e.g. http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm "
                       "(default: %1).")
            .arg(compiledServiceUrl),
        QStringLiteral("URL"));
    const QCommandLineOption demoData(
        QStringLiteral("demo-data"),
        QStringLiteral("When the data folder holds no data, make the demo data set in it at start "
                       "(as the choice 生成演示数据 does) and show the ranking."));
    parser.addOption(help);
    parser.addOption(moneyFlow);
    parser.addOption(demoData);
    parser.addOption(serviceUrl);

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.exitCode = 2;
        // A parse failure caused by an unknown name is not final: main calls again once Qt has
        // taken its options, so an option that only Qt knows passes the second time.
        result.unknownOption = !parser.unknownOptionNames().isEmpty();
        result.output = parser.errorText() + QLatin1Char('\n');
        return result;
    }
    // Help is checked before positional arguments, so "--help extra" still prints the help text
    // and exits with 0.
    if (parser.isSet(help)) {
        result.exitCode = 0;
        result.output = parser.helpText();
        // Before the application object exists Qt does not know the program's name.
        const QString program = arguments.isEmpty() ? QStringLiteral("tamsolet")
                                                    : QFileInfo(arguments.constFirst()).fileName();
        // QCommandLineParser puts this placeholder where the program name belongs; with
        // "/usr/bin/tamsolet" as the first argument the text shows "tamsolet".
        result.output.replace(QStringLiteral("<executable_name>"), program);
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.exitCode = 2;
        // Only the first of several stray arguments is named in the message.
        result.output = QStringLiteral("Unexpected argument: %1\n")
                            .arg(parser.positionalArguments().constFirst());
        return result;
    }
    result.showMoneyFlow = parser.isSet(moneyFlow);
    result.demoData = parser.isSet(demoData);
    result.serviceUrl = parser.isSet(serviceUrl) ? parser.value(serviceUrl) : compiledServiceUrl;
    QString error;
    // The passed-in default is never validated here, only a user-given address. On refusal the
    // other fields stay filled, but exitCode 2 makes shouldExit() true.
    if (parser.isSet(serviceUrl) && !parseServiceBase(result.serviceUrl, &error)) {
        result.exitCode = 2;
        result.output =
            QStringLiteral("Invalid --service-url \"%1\": %2\n").arg(result.serviceUrl, error);
    }
    return result;
}

} // namespace tamso
