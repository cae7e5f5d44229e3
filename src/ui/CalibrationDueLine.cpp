#include "ui/CalibrationDueLine.h"

#include <QLabel>

#include "engine/Engine.h"
#include "link/IdentificationFields.h"
#include "ui/TextFit.h"

namespace kv {

namespace {

constexpr int kGap = 4;
// The state keeps this share (in tenths) of its place when the notice is shown: it names the
// logger and is bold.
constexpr int kStateShare = 6;
const char* const kConnected = "Connected";

}  // namespace

CalibrationDueLine::CalibrationDueLine(Engine& engine, QLabel* state)
    : e_(engine),
      state_(state),
      label_(new QLabel(state->parentWidget())),
      stateFull_(state->geometry()),
      now_([] { return QDateTime::currentDateTimeUtc(); }) {
    label_->setObjectName(QStringLiteral("lblCalibrationDue"));
    label_->setFrameShape(QFrame::StyledPanel);
    label_->setFrameShadow(QFrame::Sunken);
    label_->setIndent(4);
    const int kept = stateFull_.width() * kStateShare / 10;
    label_->setGeometry(stateFull_.x() + kept + kGap, stateFull_.y(),
                        stateFull_.width() - kept - kGap, stateFull_.height());
    label_->hide();
}

void CalibrationDueLine::setStore(HistoryStore* store) {
    store_ = store;
    refresh();
}

std::string CalibrationDueLine::ConnectedSerial(const Engine& engine) {
    if (engine.DemoMode || !engine.PortFound || engine.FirmwareVersion <= 0) return {};
    return LoggerSerial(engine.SNstring);
}

void CalibrationDueLine::update() {
    const std::string serial = ConnectedSerial(e_);
    const QDateTime now = now_();
    // While a job runs the state names it; the store is asked again when the line is back to
    // "Connected", which is also when a calibration has just been written.
    const bool settled = e_.form.lblConnection.caption.starts_with(kConnected);
    const std::string key = serial + '\x1f' + (settled ? "1" : "0") + '\x1f' +
                            now.date().toString(Qt::ISODate).toStdString();
    if (key == asked_) return;
    asked_ = key;
    if (store_ == nullptr || serial.empty()) {
        show({}, {});
        return;
    }
    const std::optional<std::vector<int>> due = GroupsDue(*store_, serial, now, intervals_);
    if (!due) {
        show(QStringLiteral("Calibration history unavailable"),
             QString::fromStdString(store_->lastError()));
        return;
    }
    const QString text = DueText(*due);
    show(text, text + QStringLiteral(
                          "\nThe intervals are set in the History window (Help, History...)."));
}

void CalibrationDueLine::show(const QString& text, const QString& tip) {
    const bool shown = !text.isEmpty();
    label_->setText(text);
    label_->setToolTip(tip);
    label_->setVisible(shown);
    const int width = shown ? stateFull_.width() * kStateShare / 10 : stateFull_.width();
    if (state_->width() != width) setFittedWidth(state_, width);
}

}  // namespace kv
