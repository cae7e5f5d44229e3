#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>

class QPlainTextEdit;

namespace kv {

class CommLog;

// The communication log on screen: every line sent and every reply with its time, refreshed
// while the window is open; it can be saved to a text file and cleared.
class CommLogWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 300;

    explicit CommLogWindow(CommLog& log, QWidget* parent = nullptr);

    // Redraws when the log changed since the last look.
    void refresh();
    // Asks for a file name and writes the log into it.
    void save();
    // Writes the log into the file whole or not at all; a failure is shown in a box.
    bool saveTo(const QString& file);
    // Scrolls to the newest entry.
    void showNewest();
    void clearLog();

    QPlainTextEdit* view() const { return view_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CommLog& log_;
    QPlainTextEdit* view_ = nullptr;
    QTimer timer_;
    uint64_t shown_ = UINT64_MAX;
};

}  // namespace kv
