// keldervox-cli: the program's engine from the command line, for scripts that look after many
// loggers. `keldervox-cli --help` lists the commands.

#include <QCoreApplication>
#include <QGuiApplication>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandTable.h"
#include "cli/HistoryCertificateCommand.h"
#include "front/Interrupts.h"

int main(int argc, char* argv[]) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    // A certificate's PDF needs fonts, which need a GUI application (without a display).
    std::unique_ptr<QCoreApplication> app;
    if (kv::cli::NeedsGuiApplication(words)) {
        kv::cli::UseOffscreenPlatform();
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("keldervox-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.16"));
    // Qt's own parser would take every leading "-" for an option, also in "-0.5": the words
    // above are read by the program's own.
    kv::InstallInterruptHandlers();
    return kv::cli::RunCli(words, std::cout, std::cerr);
}
