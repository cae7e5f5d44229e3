#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "form/Controls.h"

class QCheckBox;
class QColor;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kv {

// Builds the widget of each Form control (objectName = the control's name) and keeps one
// renderer per widget. render() copies the Form into the widgets with their signals blocked, so
// rendering never calls back into the engine. User actions first write the user's change into
// the Form, then run the engine handler through `run`, which renders afterwards.
class FormBinder {
public:
    using Action = std::function<void()>;
    using Runner = std::function<void(const Action&)>;

    explicit FormBinder(Runner run) : run_(std::move(run)) {}

    QLabel* label(Label& c, const char* name, QWidget* parent, QRect at);
    QPushButton* button(Button& c, const char* name, QWidget* parent, QRect at,
                        Action onClick = {});
    // onChange: after the user edited the text (textEdited); onEnter: the Enter key.
    QLineEdit* textBox(TextBox& c, const char* name, QWidget* parent, QRect at,
                       Action onChange = {}, Action onEnter = {});
    // `group`: the option buttons that exclude each other, this one included.
    QRadioButton* option(OptionButton& c, const char* name, QWidget* parent, QRect at,
                         std::vector<OptionButton*> group, Action onClick = {});
    QCheckBox* checkBox(CheckBox& c, const char* name, QWidget* parent, QRect at,
                        Action onClick = {});
    QComboBox* comboBox(ComboBox& c, const char* name, QWidget* parent, QRect at,
                        Action onClick = {});
    QGroupBox* frame(Frame& c, const char* name, QWidget* parent, QRect at);

    // Runs a user action on a widget the helpers above do not cover, then renders.
    void act(const Action& action) const { runUser(action); }

    // Adds a renderer for something the helpers above do not cover.
    void addRenderer(std::function<void()> renderer) { renderers_.push_back(std::move(renderer)); }

    void render();

    // &H00BBGGRR as a Qt colour.
    static QColor colour(Colour c);
    // Captions: CR or CR LF between lines becomes a line break. `loggerText`: the text is a
    // group's title or units as the logger keeps them, Latin-1 (see LoggerText.h), not UTF-8.
    static QString caption(const std::string& text, bool loggerText = false);
    // Buttons, options and frames: as caption(), with "&" shown as itself.
    static QString buttonCaption(const std::string& text);
    // One-line boxes: control characters shown in caret notation (CR as ^M), the rest as is.
    static QString boxText(const std::string& text, bool loggerText = false);
    // The control of that name shows a group's title or units.
    static bool ShowsLoggerText(const char* name);

private:
    void runUser(const Action& action) const;

    Runner run_;
    std::vector<std::function<void()>> renderers_;
};

}  // namespace kv
