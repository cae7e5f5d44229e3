#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ports/Dialogs.h"

namespace kv {

// Message boxes and the open-file dialog on Qt widgets, modal to the main window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    // The program is ending on a signal: nobody may be there to answer. Every box goes to
    // standard error instead and takes its cautious answer (Ok, Cancel or No); no file is chosen.
    bool answerWithoutAsking = false;

    Answer messageBox(const std::string& text, const std::string& title,
                      Buttons buttons = Buttons::Ok, Icon icon = Icon::None) override;
    // The details go into the box's "Show Details..." part.
    Answer messageBoxWithDetails(const std::string& text, const std::string& title, Buttons buttons,
                                 Icon icon, const std::string& details) override;
    std::optional<std::string> saveFile(const std::string& title, const std::string& initialName,
                                        const std::string& filter) override;
    std::optional<std::string> openFile(const std::string& title, const std::string& initialName,
                                        const std::string& filter) override;

    // "A\rB" and "A\r\nB" become two lines.
    static QString boxText(const std::string& text);
    // An empty title shows the program's name.
    static QString boxTitle(const std::string& title);
    // "Text files (*.txt)|*.txt|Data (*.dat)|*.dat|" as a Qt filter list.
    static QString qtFilter(const std::string& filter);
    // Width a box needs so that the window manager shows its title whole.
    static int titleWidth(const QString& title, const QFont& font);

private:
    QPointer<QWidget> parent_;
};

}  // namespace kv
