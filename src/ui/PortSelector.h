#pragma once

#include <QComboBox>
#include <QString>
#include <functional>

namespace kv {

// The port choice in the window's top row: "Search all ports" (the described search, and the
// default), each serial device with what Qt knows of it, and "Other device..." to type a path
// (a pseudo-terminal of keldervox-sim, an adapter Qt does not list).
//
// The choice is remembered between runs (QSettings, key "port"); `--port` overrides it for the
// run. Choosing calls `onChosen` with the device path, empty for "Search all ports"; when it
// answers false (the user kept the demo mode) the earlier choice stands.
class PortSelector : public QComboBox {
    Q_OBJECT
public:
    static constexpr const char* kSettingsKey = "port";

    using Chosen = std::function<bool(const QString& device)>;

    // `current`: the device in use at start (empty: search all).
    PortSelector(QString current, Chosen onChosen, QWidget* parent = nullptr);

    // The remembered choice, empty for "Search all ports".
    static QString remembered();
    static void remember(const QString& device);

    // Rebuilds the list from the machine's devices, keeping the current choice.
    void refreshDevices();
    QString currentDevice() const { return current_; }
    // What the user does by picking an entry, for tests: "" all ports, a path for a device.
    void choose(const QString& device);

    void showPopup() override;
    // "Choose Port..." of the not-found prompt: the list opens, and whatever the user picks,
    // the current entry too, starts a new search.
    void offerChoice();

private:
    void onActivated(int index);

    QString current_;
    Chosen onChosen_;
    bool searchOnAnyPick_ = false;
};

}  // namespace kv
