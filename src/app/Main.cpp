// keldervox: the Keldervox configuration program.
//
//   keldervox                  looks for the logger on the machine's serial ports
//   keldervox --port DEVICE    uses only DEVICE (as port 1), e.g. /dev/ttyUSB0 or a pseudo-terminal
//   keldervox --simulate       talks to a virtual logger inside the program
//   keldervox --demo           starts in the offline demo mode
//   keldervox --version        prints the program's version

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "engine/Engine.h"
#include "qtport/QtSerialPort.h"
#include "sim/SimDefaults.h"
#include "sim/SimSerialPort.h"
#include "sim/VirtualLogger.h"
#include "ui/MainWindow.h"
#include "ui/PortSelector.h"
#include "ui/QtDialogs.h"
#include "ui/RealClock.h"
#include "ui/Screenshot.h"

namespace {

constexpr int kSimPumpMs = 10;
constexpr int kDefaultScreenshotDelayMs = 1500;

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setOrganizationName(QStringLiteral("keldervox"));
    QCoreApplication::setApplicationName(QStringLiteral("keldervox"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.16"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Configures and calibrates a Keldervox data logger over a serial port.\n"
                       "Without options the machine's serial ports are searched in the order of "
                       "their device names (port 1 is the first)."));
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

    QElapsedTimer sinceStart;
    sinceStart.start();
    std::unique_ptr<kv::sim::VirtualLogger> logger;
    std::unique_ptr<kv::SerialPort> port;
    kv::sim::SimSerialPort* simPort = nullptr;
    kv::QtSerialPort* qtPort = nullptr;
    // --port for this run; otherwise the choice remembered from the port selector.
    const QString device = parser.isSet(portOption) ? parser.value(portOption).trimmed()
                                                    : kv::PortSelector::remembered();
    if (parser.isSet(simulateOption)) {
        kv::sim::LoggerConfig config;
        if (parser.isSet(simFirmwareOption)) {
            config.firmware = parser.value(simFirmwareOption).toStdString();
        }
        logger = std::make_unique<kv::sim::VirtualLogger>(config);
        // Factory settings, sample records and the computer's time, as a new logger has.
        kv::sim::setUpFreshLogger(*logger, sinceStart.elapsed());
        auto sim = std::make_unique<kv::sim::SimSerialPort>(
            *logger, [&sinceStart] { return static_cast<int64_t>(sinceStart.elapsed()); });
        simPort = sim.get();
        port = std::move(sim);
    } else {
        auto real = std::make_unique<kv::QtSerialPort>(device);
        qtPort = real.get();
        port = std::move(real);
    }

    kv::QtDialogs dialogs;
    kv::RealClock clock;
    kv::Engine engine(*port, dialogs, clock);
    engine.AppFolder = QCoreApplication::applicationDirPath().toStdString();
    engine.startInDemoMode = parser.isSet(demoOption);
    engine.Form_Initialize();

    kv::MainWindow window(engine);
    dialogs.setParent(&window);

    const QRect selectorAt(340, 4, 206, 22);
    if (qtPort && !engine.startInDemoMode) {
        auto* selector = new kv::PortSelector(
            device,
            [&window, &engine, qtPort](const QString& chosen) {
                window.userAction([&engine, qtPort, chosen] {
                    qtPort->setDeviceOverride(chosen);
                    engine.search.Restart();
                });
            },
            &window);
        selector->setGeometry(selectorAt);
    } else {
        // Nothing to choose: the virtual logger, or the offline demo.
        auto* fixed = new QComboBox(&window);
        fixed->setObjectName(QStringLiteral("cmbPort"));
        fixed->addItem(simPort ? QStringLiteral("virtual logger")
                               : QStringLiteral("no port (demo)"));
        fixed->setEnabled(false);
        fixed->setGeometry(selectorAt);
    }

    QTimer pump;
    if (simPort) {
        pump.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pump, &QTimer::timeout, [simPort] { simPort->pump(); });
        pump.start(kSimPumpMs);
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
            const bool saved = kv::screenshotOf(&window, what).save(file);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }

    window.show();
    window.start();
    return app.exec();
}
