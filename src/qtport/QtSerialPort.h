#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <string>

#include "ports/SerialPort.h"

namespace kv {

// The machine's serial ports behind kv::SerialPort.
//
// Port numbers: on Windows port n is COMn, as a technician expects from the Device Manager. On
// other systems 1, 2, 3 ... are the serial devices Qt reports, sorted by their device path
// (/dev/ttyACM0, /dev/ttyS0, /dev/ttyS1, /dev/ttyUSB0 ...), looked up afresh at every open so
// that an adapter plugged in later is found by the next search. With a device override
// (`keldervox --port /dev/ttyUSB0`, or a pseudo-terminal) port 1 is that device and no other
// port exists.
//
// Never blocks: output is written and flushed without waiting; input is collected on readyRead
// into our own buffer of at most 1024 characters (the newest are kept). Devices that cannot report
// modem lines (pseudo-terminals) read CTS high while open, and RTS is a no-op on them. A device
// that goes away (USB adapter unplugged) closes the port; CTS then reads low and the main tick
// notices. Each later CTS query tries to open that same device again, so a replugged adapter is
// taken up again.
class QtSerialPort : public QObject, public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPort(QString deviceOverride = {}, QObject* parent = nullptr);
    ~QtSerialPort() override;

    // What Qt knows of one serial device, for the port selector.
    struct DeviceInfo {
        QString location;  // /dev/ttyUSB0, COM3
        QString description;
        QString manufacturer;
        QString serialNumber;
    };
    // The machine's serial devices as they stand now, sorted by location.
    static QList<DeviceInfo> devices();

    // The device the user chose (empty: all ports). Takes effect at the next open; the caller
    // closes the port and starts the search.
    void setDeviceOverride(const QString& device) { override_ = device; }
    QString deviceOverride() const { return override_; }

    // The device paths behind port numbers 1, 2, 3 ... as they stand now.
    QStringList portMap() const;

    void setCommPort(int number) override { number_ = number; }
    int commPort() const override { return number_; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    void output(std::string_view bytes) override;
    std::string input() override;
    void clearInput() override;
    void clearOutput() override;
    void setInputMode(InputMode mode) override { mode_ = mode; }
    void setNullDiscard(bool discard) override { nullDiscard_ = discard; }
    void setRThreshold(int threshold) override { rThreshold_ = threshold; }
    void setSThreshold(int threshold) override { sThreshold_ = threshold; }
    void setHandshakingNone() override;
    void setRTS(bool on) override;
    bool cts() const override;
    void setEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
    OpenFailure openFailure() const override { return openFailure_; }
    std::string deviceName() const override { return location_.toStdString(); }
    bool deviceLost() const override { return lost_; }

private:
    QString locationOf(int number) const;
    OpenFailure failureOf(QSerialPort::SerialPortError error) const;
    void detectModemLines() const;
    bool reopenLost() const;  // the device that went away, if it is back
    bool collect();           // readAll into buffer_; true when something was kept
    void onReadyRead();
    void onBytesWritten();
    void onError(QSerialPort::SerialPortError error);
    void raise(Event event);

    QString override_;
    QString location_;
    mutable QSerialPort port_;
    int number_ = 1;
    InputMode mode_ = InputMode::Text;
    bool nullDiscard_ = true;
    int rThreshold_ = 0;
    int sThreshold_ = 0;
    // False for devices without modem lines (pseudo-terminals); found out at open.
    mutable bool modemLines_ = true;
    // The open device went away; the program itself did not close it.
    mutable bool lost_ = false;
    std::string buffer_;
    EventHandler handler_;
    OpenFailure openFailure_ = OpenFailure::None;
};

}  // namespace kv
