/*
 * A port combo box whose entries carry their device path as item data: "Search all ports" (empty),
 * each listed device (its location), the current path when no device lists it, and "Other
 * device..." (a control-character mark). `refreshDevices` rebuilds the list at construction,
 * before each popup and during `choose`. `onActivated` sends a pick either to `choose` or to a
 * text dialog for a typed path. `choose` asks `onChosen`; on false it restores the earlier device
 * and list, otherwise it saves the pick in QSettings.
 */
#include "ui/PortSelector.h"

#include <QAbstractItemView>
#include <QInputDialog>
#include <QSettings>
#include <QStringList>
#include <utility>

#include "qtport/QtSerialPort.h"

namespace kv {

namespace {

const char* const kSearchAll = "Search all ports";
const char* const kOther = "Other device...";
// Item data of "Other device...": no device path starts with a control character.
const QString kOtherMark = QStringLiteral("\x01other");
constexpr int kPopupMinWidth = 420;

// The location alone when Qt knows nothing else; otherwise "L  (D, M, S/N N)" with only the parts
// that are known.
QString describe(const QtSerialPort::DeviceInfo& d) {
    QStringList about;
    if (!d.description.isEmpty()) about << d.description;
    if (!d.manufacturer.isEmpty()) about << d.manufacturer;
    if (!d.serialNumber.isEmpty()) about << QStringLiteral("S/N %1").arg(d.serialNumber);
    return about.isEmpty()
               ? d.location
               : QStringLiteral("%1  (%2)").arg(d.location, about.join(QLatin1String(", ")));
}

}  // namespace

PortSelector::PortSelector(QString current, Chosen onChosen, QWidget* parent)
    : QComboBox(parent), current_(std::move(current)), onChosen_(std::move(onChosen)) {
    setObjectName(QStringLiteral("cmbPort"));
    setToolTip(QStringLiteral("The serial port the program talks to"));
    setFocusPolicy(Qt::StrongFocus);
    view()->setMinimumWidth(kPopupMinWidth);
    refreshDevices();
    connect(this, &QComboBox::activated, this, &PortSelector::onActivated);
}

QString PortSelector::remembered() {
    return QSettings().value(QLatin1String(kSettingsKey)).toString();
}

void PortSelector::remember(const QString& device) {
    QSettings().setValue(QLatin1String(kSettingsKey), device);
}

void PortSelector::refreshDevices() {
    // No index-change signals fire while the list is cleared and refilled.
    const QSignalBlocker block(this);
    clear();
    addItem(QString::fromLatin1(kSearchAll), QString());
    // An empty current device is item 0, "Search all ports", so it counts as listed already.
    bool listed = current_.isEmpty();
    for (const QtSerialPort::DeviceInfo& d : QtSerialPort::devices()) {
        addItem(describe(d), d.location);
        setItemData(count() - 1, describe(d), Qt::ToolTipRole);
        listed = listed || d.location == current_;
    }
    // A typed path, or a device that is unplugged now, stays choosable.
    if (!listed) addItem(current_, current_);
    addItem(QString::fromLatin1(kOther), kOtherMark);
    // findData gives -1 for an unknown path; the max falls back to item 0.
    setCurrentIndex(std::max(0, findData(current_)));
}

void PortSelector::showPopup() {
    // Adapters come and go: list what is there when the user looks.
    refreshDevices();
    QComboBox::showPopup();
}

void PortSelector::offerChoice() {
    // Read and cleared by the next `onActivated`, so that picking the entry already in use still
    // searches again.
    searchOnAnyPick_ = true;
    setFocus(Qt::OtherFocusReason);
    showPopup();
}

void PortSelector::choose(const QString& device) {
    const QString before = current_;
    current_ = device;
    // Rebuilt before the callback, so a typed path has its own entry and is shown as chosen while
    // `onChosen` runs.
    refreshDevices();
    if (onChosen_ && !onChosen_(device)) {
        current_ = before;
        refreshDevices();
        return;
    }
    // Saved only once `onChosen` has accepted the device.
    remember(device);
}

void PortSelector::onActivated(int index) {
    const QString data = itemData(index).toString();
    const bool searchAnyway = std::exchange(searchOnAnyPick_, false);
    if (data != kOtherMark) {
        // Picking the device already in use does nothing, unless `offerChoice` asked for a new
        // search.
        if (data != current_ || searchAnyway) choose(data);
        return;
    }
    bool ok = false;
    const QString typed =
        QInputDialog::getText(this, QStringLiteral("Other device"),
                              QStringLiteral("Device path (for example /dev/ttyUSB0, /dev/pts/3 "
                                             "or COM5):"),
                              QLineEdit::Normal, current_, &ok)
            .trimmed();
    if (!ok || typed.isEmpty()) {
        // On cancel or an empty path, the box shows the device in use again instead of "Other
        // device...".
        setCurrentIndex(std::max(0, findData(current_)));
        return;
    }
    choose(typed);
}

}  // namespace kv
