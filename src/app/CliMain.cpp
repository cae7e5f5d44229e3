// keldervox-cli: the program's engine from the command line, for scripts that look after many
// loggers. `keldervox-cli --help` lists the commands.

#include <QCoreApplication>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CommandTable.h"
#include "cli/Interrupts.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("keldervox-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.16"));
    // Qt's own parser would take every leading "-" for an option, also in "-0.5".
    const std::vector<std::string> words(argv + 1, argv + argc);
    kv::cli::InstallInterruptHandlers();
    return kv::cli::RunCli(words, std::cout, std::cerr);
}
