// keldervox: the Keldervox configuration program.
//
//   keldervox                  looks for the logger on the machine's serial ports
//   keldervox --port DEVICE    uses only DEVICE (as port 1), e.g. /dev/ttyUSB0 or a pseudo-terminal
//   keldervox --simulate       talks to a virtual logger inside the program
//   keldervox --demo           starts in the offline demo mode
//   keldervox --version        prints the program's version
//   keldervox --view-records FILE  also shows a record file in the records viewer

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "engine/Engine.h"
#include "front/Interrupts.h"
#include "front/RealClock.h"
#include "front/RememberedFolders.h"
#include "front/SimulatedLogger.h"
#include "qthistory/BackgroundStore.h"
#include "qthistory/OpenHistoryStore.h"
#include "qtport/QtSerialPort.h"
#include "ui/MainWindow.h"
#include "ui/PortSelector.h"
#include "ui/QtDialogs.h"
#include "ui/RecordsViewer.h"
#include "ui/Screenshot.h"

namespace {

constexpr int kDefaultScreenshotDelayMs = 1500;
// The virtual logger's buttons are pressed this many checks (100 ms apart) after the upgrade
// instructions appear.
constexpr int kSimButtonsCheckMs = 100;
// How often the window looks whether SIGINT or SIGTERM arrived.
constexpr int kSignalCheckMs = 100;
constexpr int kSimLoaderButtonsChecks = 30;

}  // namespace

int main(int argc, char* argv[]) {
    // From the start: a signal while the window is still being built ends it once it can.
    kv::InstallInterruptHandlers();
    QCoreApplication::setOrganizationName(QStringLiteral("keldervox"));
    QCoreApplication::setApplicationName(QStringLiteral("keldervox"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.16"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Configures and calibrates a Keldervox data logger over a serial port.\n"
                       "Without options the port chosen in the window's port list last time is "
                       "used; with \"Search all ports\" (the first start) the machine's serial "
                       "ports are searched in the order of their device names (port 1 is the "
                       "first)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Use only DEVICE (as port 1), e.g. /dev/ttyUSB0 or a pseudo-terminal."),
        QStringLiteral("DEVICE"));
    const QCommandLineOption simulateOption(
        QStringLiteral("simulate"), QStringLiteral("Talk to a virtual logger inside the program."));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Start in the offline demo mode."));
    // For documentation and checks: save a picture of the window and quit.
    QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QString(),
                                        QStringLiteral("FILE"));
    screenshotOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption screenshotDelayOption(QStringLiteral("screenshot-delay"), QString(),
                                             QStringLiteral("MS"));
    screenshotDelayOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption screenshotTabOption(QStringLiteral("screenshot-tab"), QString(),
                                           QStringLiteral("INDEX"));
    screenshotTabOption.setFlags(QCommandLineOption::HiddenFromHelp);
    // What to picture: window (default), log, ports, box.
    QCommandLineOption screenshotOfOption(QStringLiteral("screenshot-of"), QString(),
                                          QStringLiteral("WHAT"));
    screenshotOfOption.setFlags(QCommandLineOption::HiddenFromHelp);
    // The virtual logger's firmware version, to see the upgrade notices (e.g. 3.05).
    QCommandLineOption simFirmwareOption(QStringLiteral("simulate-firmware"), QString(),
                                         QStringLiteral("VERSION"));
    simFirmwareOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({portOption, simulateOption, demoOption, screenshotOption,
                       screenshotDelayOption, screenshotTabOption, simFirmwareOption,
                       screenshotOfOption});
    const QCommandLineOption databaseOption(
        QStringLiteral("database"),
        QStringLiteral("Keep the calibration history in ADDRESS: a SQLite file (FILE.sqlite) or "
                       "postgresql://USER@HOST[:PORT]/DB. Without it: KELDERVOX_DATABASE, else "
                       "a file in the user's data folder."),
        QStringLiteral("ADDRESS"));
    parser.addOption(databaseOption);
    const QCommandLineOption viewRecordsOption(
        QStringLiteral("view-records"), QStringLiteral("Show a record file in the records viewer."),
        QStringLiteral("FILE"));
    parser.addOption(viewRecordsOption);
    // Help, version and wrong use need no window system: they must work without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "keldervox: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"))) {
        QCoreApplication core(argc, argv);
        parser.process(core);  // prints help or version and ends the program
        return 0;
    }
    if (parser.isSet(portOption) && parser.isSet(simulateOption)) {
        std::fputs("keldervox: --port and --simulate exclude each other\n", stderr);
        return 2;
    }
    // An empty device would quietly fall back to searching every port.
    if (parser.isSet(portOption) && parser.value(portOption).trimmed().isEmpty()) {
        std::fputs("keldervox: --port needs a device, for example --port /dev/ttyUSB0\n", stderr);
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));

    std::string historyError;
    const std::string historyAddress = kv::ChosenDatabase(
        parser.isSet(databaseOption)
            ? std::optional<std::string>(parser.value(databaseOption).toStdString())
            : std::nullopt);
    // What else the window keeps in that database (the field records) goes to the same one.
    qputenv(kv::kDatabaseVariable, QByteArray::fromStdString(historyAddress));
    std::unique_ptr<kv::JournalledStore> history =
        kv::OpenHistoryStore(historyAddress, historyError);
    if (!history) {
        std::fprintf(stderr, "keldervox: --database: %s\n", historyError.c_str());
        return 2;
    }

    std::unique_ptr<kv::SimulatedLogger> simulated;
    std::unique_ptr<kv::SerialPort> realPort;
    kv::QtSerialPort* qtPort = nullptr;
    // --port for this run; otherwise the choice remembered from the port selector.
    const QString device = parser.isSet(portOption) ? parser.value(portOption).trimmed()
                                                    : kv::PortSelector::remembered();
    if (parser.isSet(simulateOption)) {
        kv::sim::LoggerConfig config;
        if (parser.isSet(simFirmwareOption)) {
            config.firmware = parser.value(simFirmwareOption).toStdString();
        }
        simulated = std::make_unique<kv::SimulatedLogger>(config);
    } else {
        auto real = std::make_unique<kv::QtSerialPort>(device);
        qtPort = real.get();
        realPort = std::move(real);
    }
    kv::SerialPort& port = simulated ? simulated->port() : *realPort;

    kv::QtDialogs dialogs;
    kv::RealClock clock;
    kv::Engine engine(port, dialogs, clock);
    // Installed, the program's folder is /usr/bin: default files go where the user may write.
    engine.AppFolder =
        kv::DefaultFilesFolderHere(QCoreApplication::applicationDirPath()).toStdString();
    kv::LoadRememberedFolders(engine.lastFolders);
    engine.startInDemoMode = parser.isSet(demoOption);
    // Entries are written by a thread of their own: a server that hangs never freezes the
    // window. Where each went is said afterwards, as the window says everything, in a box.
    kv::MainWindow* shownIn = nullptr;
    kv::BackgroundStore writer(
        *history,
        [historyAddress]() -> std::unique_ptr<kv::HistoryStore> {
            std::string ignored;
            return kv::OpenHistoryStore(historyAddress, ignored);
        },
        [&engine, &shownIn](kv::Kept kept, const std::string& words) {
            if (!words.empty()) engine.Msg(words, "History:");
            if (shownIn != nullptr) shownIn->historyChanged();
            (void)kept;
        });
    engine.history.store = &writer;
    engine.history.programVersion = QCoreApplication::applicationVersion().toStdString();
    engine.history.program = "keldervox";
    kv::SetAuditIdentity(engine.history);
    engine.Form_Initialize();

    kv::MainWindow window(engine);
    shownIn = &window;
    dialogs.setParent(&window);
    window.setHistoryStore(history.get());
    engine.history.onWritten = [&window] { window.historyChanged(); };

    // Nobody can press the buttons of a logger inside the program: the simulation plays the
    // technician's sequence that starts the download loader once the instructions are shown.
    QTimer loaderButtons;
    int instructionsChecks = 0;
    if (simulated) {
        QObject::connect(&loaderButtons, &QTimer::timeout, [&] {
            if (engine.Upgrade != 1 || !engine.loader.imageHeld()) {
                instructionsChecks = 0;
                return;
            }
            if (++instructionsChecks == kSimLoaderButtonsChecks) simulated->pressLoaderButtons();
        });
        loaderButtons.start(kSimButtonsCheckMs);
    }

    const QRect selectorAt(340, 4, 206, 22);
    if (qtPort) {
        engine.connection.chosenDevice = device.toStdString();
        auto* selector = new kv::PortSelector(
            device,
            [&window, &engine, qtPort](const QString& chosen) {
                // In demo mode a port chosen is the way back to a logger, once confirmed.
                bool taken = false;
                window.userAction([&engine, qtPort, chosen, &taken] {
                    taken = engine.search.ConfirmLeavingDemo(chosen.toStdString());
                    if (!taken) return;
                    qtPort->setDeviceOverride(chosen);
                    engine.connection.chosenDevice = chosen.toStdString();
                    engine.search.Restart();
                });
                return taken;
            },
            window.content());
        selector->setGeometry(selectorAt);
        // The prompt's "Choose Port...": the list opens once the prompt's own loop has ended.
        engine.search.choosePort = [selector] {
            QTimer::singleShot(0, selector, &kv::PortSelector::offerChoice);
        };
    } else {
        // Nothing to choose: the virtual logger.
        auto* fixed = new QComboBox(window.content());
        fixed->setObjectName(QStringLiteral("cmbPort"));
        fixed->addItem(QStringLiteral("virtual logger"));
        fixed->setEnabled(false);
        fixed->setGeometry(selectorAt);
    }

    if (parser.isSet(screenshotOption)) {
        const QString file = parser.value(screenshotOption);
        bool ok = false;
        int delay = parser.value(screenshotDelayOption).toInt(&ok);
        if (!ok) delay = kDefaultScreenshotDelayMs;
        const int tab = parser.value(screenshotTabOption).toInt();
        const QString what = parser.value(screenshotOfOption);
        QTimer::singleShot(delay, &window, [&window, &engine, file, tab, what] {
            if (tab > 0) {
                engine.form.tabControl.tab = tab;
                window.render();
            }
            // With a record file shown, the picture is of the records viewer.
            QWidget* viewer = window.findChild<kv::RecordsViewer*>();
            const bool saved =
                viewer ? viewer->grab().save(file) : kv::screenshotOf(&window, what).save(file);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }

    // A signal ends the program as a close would, without a question: what runs stops after its
    // line in flight and keeps what it has.
    int seenSignals = 0;
    QTimer signalWatch;
    QObject::connect(&signalWatch, &QTimer::timeout, [&] {
        const int signals = kv::InterruptCount();
        if (signals == seenSignals) return;
        seenSignals = signals;
        dialogs.answerWithoutAsking = true;
        window.interrupted(signals);
    });
    signalWatch.start(kSignalCheckMs);

    window.show();
    window.start();
    if (parser.isSet(viewRecordsOption)) {
        kv::showRecordsViewer(&window, parser.value(viewRecordsOption));
    }
    const int code = app.exec();
    // The window goes before the engine: nothing written from now on may reach it.
    engine.history.onWritten = nullptr;
    shownIn = nullptr;
    // Ended without the window's close (the session ending): what is open is still recorded.
    engine.history.ProgramEnding();
    kv::SaveRememberedFolders(engine.lastFolders);
    return code;
}
