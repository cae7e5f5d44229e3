#include "qtport/QtSerialPort.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace kv {

namespace {

constexpr qint32 kBaudRate = 9600;
// What the port holds for the program between reads, as a serial port's input buffer does.
// Data nobody asked for (line noise, a device that chatters) must not grow without limit; the
// newest characters are kept, because a reader looks for what arrived last.
constexpr size_t kInputBufferSize = 1024;

// Pseudo-terminals have no modem lines: asking for them fails, so we do not ask.
bool isPseudoTerminal(const QString& location) {
    return location.startsWith(QLatin1String("/dev/pts/")) ||
           location == QLatin1String("/dev/ptmx");
}

}  // namespace

QtSerialPort::QtSerialPort(QString deviceOverride, QObject* parent)
    : QObject(parent), override_(std::move(deviceOverride)) {
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialPort::onReadyRead);
    connect(&port_, &QSerialPort::bytesWritten, this, &QtSerialPort::onBytesWritten);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
}

QtSerialPort::~QtSerialPort() {
    // Closing must not call back into an engine that may already be gone.
    handler_ = nullptr;
    port_.close();
}

QList<QtSerialPort::DeviceInfo> QtSerialPort::devices() {
    QList<DeviceInfo> found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        found.append(
            {info.systemLocation(), info.description(), info.manufacturer(), info.serialNumber()});
    }
    std::sort(found.begin(), found.end(),
              [](const DeviceInfo& a, const DeviceInfo& b) { return a.location < b.location; });
    return found;
}

QString QtSerialPort::locationOf(int number) const {
    if (number < 1) return {};
#ifdef Q_OS_WIN
    // COMn whether or not Windows lists it now: the search tries the numbers, not a list.
    if (override_.isEmpty()) return QStringLiteral("COM%1").arg(number);
#endif
    const QStringList map = portMap();
    return number <= map.size() ? map.at(number - 1) : QString();
}

SerialPort::OpenFailure QtSerialPort::failureOf(QSerialPort::SerialPortError error) const {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return OpenFailure::Absent;
        case QSerialPort::OpenError:
            return OpenFailure::Busy;
        case QSerialPort::PermissionError: {
#ifdef Q_OS_WIN
            // Windows says "access denied" for a port another program holds.
            return OpenFailure::Busy;
#else
            // Qt reports a device we may not open and one another program has locked alike;
            // the file's permissions tell them apart.
            const QFileInfo file(location_);
            if (file.exists() && (!file.isReadable() || !file.isWritable())) {
                return OpenFailure::PermissionDenied;
            }
            return OpenFailure::Busy;
#endif
        }
        default:
            return OpenFailure::Other;
    }
}

QStringList QtSerialPort::portMap() const {
    if (!override_.isEmpty()) return {override_};
    QStringList locations;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        locations << info.systemLocation();
    }
    std::sort(locations.begin(), locations.end());
    locations.removeDuplicates();
    return locations;
}

bool QtSerialPort::open() {
    if (port_.isOpen()) return true;
    lost_ = false;  // the program chooses the port now
    location_ = locationOf(number_);
    if (location_.isEmpty()) {
        openFailure_ = OpenFailure::Absent;
        return false;
    }

    port_.setPortName(location_);
    port_.setBaudRate(kBaudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    buffer_.clear();
    if (!port_.open(QIODevice::ReadWrite)) {
        openFailure_ = failureOf(port_.error());
        port_.clearError();
        return false;
    }

    openFailure_ = OpenFailure::None;
    detectModemLines();
    return true;
}

void QtSerialPort::detectModemLines() const {
    modemLines_ = !isPseudoTerminal(location_);
    if (!modemLines_) return;
    port_.pinoutSignals();
    if (port_.error() != QSerialPort::NoError) {
        modemLines_ = false;
        port_.clearError();
    }
}

// A USB adapter pulled out and plugged in again comes back under the same name. Taking it up
// again lets its CTS rise, so the logger is identified anew without restarting the program.
bool QtSerialPort::reopenLost() const {
    // Only a look at the file system while it is gone: opening takes a lock file each time.
    if (!lost_ || !QFileInfo::exists(location_)) return false;
    if (!port_.open(QIODevice::ReadWrite)) {
        port_.clearError();
        return false;
    }
    lost_ = false;
    detectModemLines();
    return port_.isOpen();
}

void QtSerialPort::close() {
    lost_ = false;
    if (port_.isOpen()) port_.close();
    buffer_.clear();
}

void QtSerialPort::output(std::string_view bytes) {
    if (!port_.isOpen() || bytes.empty()) return;
    port_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // flush() pushes what the driver takes now and returns; the rest follows from the event loop.
    if (port_.isOpen()) port_.flush();
}

std::string QtSerialPort::input() {
    // Never raises an event: the caller is the engine itself.
    if (port_.isOpen()) collect();
    std::string all;
    all.swap(buffer_);
    return all;
}

void QtSerialPort::clearInput() {
    buffer_.clear();
    if (!port_.isOpen()) return;
    port_.readAll();
    port_.clear(QSerialPort::Input);
    port_.clearError();
}

void QtSerialPort::clearOutput() {
    if (!port_.isOpen()) return;
    port_.clear(QSerialPort::Output);
    port_.clearError();
}

void QtSerialPort::setHandshakingNone() {
    if (!port_.isOpen()) return;
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.clearError();
}

void QtSerialPort::setRTS(bool on) {
    if (!port_.isOpen() || !modemLines_) return;
    if (!port_.setRequestToSend(on)) {
        // A device that cannot drive RTS still talks; losing RTS is not worth losing the port.
        modemLines_ = false;
        port_.clearError();
    }
}

bool QtSerialPort::cts() const {
    if (!port_.isOpen() && !reopenLost()) return false;
    if (!modemLines_) return true;
    const QSerialPort::PinoutSignals pins = port_.pinoutSignals();
    if (port_.error() != QSerialPort::NoError) {
        if (!port_.isOpen()) return false;
        modemLines_ = false;
        port_.clearError();
        return true;
    }
    return pins.testFlag(QSerialPort::ClearToSendSignal);
}

bool QtSerialPort::collect() {
    const QByteArray data = port_.readAll();
    const bool dropNul = mode_ == InputMode::Text && nullDiscard_;
    const size_t before = buffer_.size();
    for (const char c : data) {
        if (dropNul && c == '\0') continue;
        buffer_.push_back(c);
    }
    const bool kept = buffer_.size() > before;
    if (buffer_.size() > kInputBufferSize) buffer_.erase(0, buffer_.size() - kInputBufferSize);
    return kept;
}

void QtSerialPort::onReadyRead() {
    if (collect() && rThreshold_ >= 1) raise(Event::Receive);
}

void QtSerialPort::onBytesWritten() {
    if (sThreshold_ >= 1 && port_.bytesToWrite() == 0) raise(Event::Send);
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    // The device went away: an unplugged adapter gives a resource error; a hung-up line (the
    // far end of a pseudo-terminal closed) reads end-of-file, which Qt reports as a read error
    // on every turn of the event loop. Either way the port is of no more use.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError) return;
    port_.clearError();
    close();
    lost_ = true;
}

void QtSerialPort::raise(Event event) {
    if (handler_) handler_(event);
}

}  // namespace kv
