#include "ui/FormBinder.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "ui/Keyboard.h"
#include "ui/LoggerText.h"

namespace kv {

namespace {

// Which colours of a control the widget shows. Labels, frames and options stand on the tab's
// own background; boxes and lists paint their field; buttons keep the system face while the
// Form leaves them at their default white.
enum class Paint { ForeOnly, Field, Button };

struct AppliedColours {
    std::optional<Colour> back;
    std::optional<Colour> fore;
};

void renderCommon(QWidget* w, const Control& c, Paint paint, AppliedColours& applied) {
    if (w->isEnabled() != c.enabled) w->setEnabled(c.enabled);
    if (w->isHidden() == c.visible) w->setVisible(c.visible);
    const QString tip = QString::fromStdString(c.tooltip);
    if (w->toolTip() != tip) w->setToolTip(tip);

    std::optional<Colour> back;
    if (paint == Paint::Field || (paint == Paint::Button && c.back != kWhite)) back = c.back;
    if (applied.back == back && applied.fore == c.fore) return;
    applied.back = back;
    applied.fore = c.fore;

    QPalette pal = w->palette();
    const QColor fore = FormBinder::colour(c.fore);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Active, role, fore);
        pal.setColor(QPalette::Inactive, role, fore);
    }
    if (back) {
        const QColor b = FormBinder::colour(*back);
        // A disabled box keeps the style's disabled field, so that a locked field looks locked.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(group, QPalette::Base, b);
            pal.setColor(group, QPalette::Button, b);
        }
    } else if (paint == Paint::Button) {
        pal.setBrush(QPalette::Button, QApplication::palette(w).button());
    }
    w->setPalette(pal);
}

// Scrolling the mouse over a closed list must not choose an entry: every entry chosen sends a
// command, and a technician scrolling the window would change the logger by accident. A list
// takes the wheel only once the user has clicked or tabbed into it.
class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->hasFocus()) return false;
        event->ignore();
        return true;
    }
};

// The closed list's face, in the Form's colours. The style's own face shades the palette's
// colour until the in-step colour can no longer be told from white, so the face is set whole;
// a disabled list looks locked whatever its colour.
QString listStyle(const QString& name, Colour back, Colour fore) {
    return QStringLiteral(
               "QComboBox#%1 { background-color: %2; color: %3;"
               " border: 1px solid #8f8f91; border-radius: 2px; padding: 1px 4px; }"
               " QComboBox#%1:disabled { background-color: #ececec; color: #8a8a8a; }"
               " QComboBox#%1 QAbstractItemView { background-color: white;"
               " color: black; }")
        .arg(name, FormBinder::colour(back).name(), FormBinder::colour(fore).name());
}

void place(QWidget* w, const char* name, QRect at) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(at);
}

// A renderer for one control: the common properties, then what is particular to its kind, all
// with the widget's signals blocked so that rendering never reaches the engine.
template <typename Widget, typename Ctl, typename Particular>
std::function<void()> renderer(Widget* w, const Ctl& c, Paint paint, Particular particular) {
    auto applied = std::make_shared<AppliedColours>();
    return [w, &c, paint, applied, particular] {
        const QSignalBlocker block(w);
        renderCommon(w, c, paint, *applied);
        particular();
    };
}

// The controls that show a group's title or units (see LoggerText.h).
constexpr const char* kLoggerTextControls[] = {
    "txtTitle", "txtEngUnits", "TextChName", "txtDLtitle", "Label1", "Label5", "lblCreatorHeading"};

}  // namespace

QColor FormBinder::colour(Colour c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

bool FormBinder::ShowsLoggerText(const char* name) {
    for (const char* control : kLoggerTextControls) {
        if (std::strcmp(control, name) == 0) return true;
    }
    return false;
}

QString FormBinder::caption(const std::string& text, bool loggerText) {
    QString s = loggerText ? FromLoggerText(text) : QString::fromStdString(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString FormBinder::boxText(const std::string& text, bool loggerText) {
    QString s;
    s.reserve(static_cast<qsizetype>(text.size()));
    for (const QChar ch : loggerText ? FromLoggerText(text) : QString::fromStdString(text)) {
        if (ch.unicode() < 0x20) {
            s += QLatin1Char('^');
            s += QChar(ch.unicode() + 0x40);
        } else {
            s += ch;
        }
    }
    return s;
}

QString FormBinder::buttonCaption(const std::string& text) {
    // A lone "&" would mark a keyboard shortcut; the Form holds the text as shown.
    QString s = caption(text);
    s.replace(QLatin1Char('&'), QLatin1String("&&"));
    return s;
}

void FormBinder::runUser(const Action& action) const {
    if (run_) {
        run_(action);
    } else {
        action();
    }
}

void FormBinder::render() {
    for (const auto& r : renderers_) r();
}

QLabel* FormBinder::label(Label& c, const char* name, QWidget* parent, QRect at) {
    auto* w = new QLabel(parent);
    place(w, name, at);
    const bool loggerText = ShowsLoggerText(name);
    renderers_.push_back(renderer(w, c, Paint::ForeOnly, [w, &c, loggerText] {
        const QString text = caption(c.caption, loggerText);
        if (w->text() != text) w->setText(text);
    }));
    return w;
}

QPushButton* FormBinder::button(Button& c, const char* name, QWidget* parent, QRect at,
                                Action onClick) {
    auto* w = new QPushButton(parent);
    place(w, name, at);
    renderers_.push_back(renderer(w, c, Paint::Button, [w, &c] {
        const QString text = withMnemonic(w->objectName(), buttonCaption(c.caption));
        if (w->text() != text) w->setText(text);
    }));
    if (onClick) {
        QObject::connect(w, &QPushButton::clicked, w, [this, onClick] { runUser(onClick); });
    }
    return w;
}

QLineEdit* FormBinder::textBox(TextBox& c, const char* name, QWidget* parent, QRect at,
                               Action onChange, Action onEnter) {
    auto* w = new QLineEdit(parent);
    place(w, name, at);
    const bool loggerText = ShowsLoggerText(name);
    renderers_.push_back(renderer(w, c, Paint::Field, [w, &c, loggerText] {
        const int maxLength = c.maxLength > 0 ? c.maxLength : 32767;
        if (w->maxLength() != maxLength) w->setMaxLength(maxLength);
        if (w->isReadOnly() != c.locked) w->setReadOnly(c.locked);
        if (w->hasFrame() != c.border) w->setFrame(c.border);
        const QString text = boxText(c.text, loggerText);
        if (w->text() != text) w->setText(text);
    }));
    QObject::connect(w, &QLineEdit::textEdited, w,
                     [this, &c, onChange, loggerText](const QString& text) {
                         c.text = loggerText ? ToLoggerText(text) : text.toStdString();
                         runUser(onChange ? onChange : Action([] {}));
                     });
    if (onEnter) {
        QObject::connect(w, &QLineEdit::returnPressed, w, [this, onEnter] { runUser(onEnter); });
    }
    return w;
}

QRadioButton* FormBinder::option(OptionButton& c, const char* name, QWidget* parent, QRect at,
                                 std::vector<OptionButton*> group, Action onClick) {
    auto* w = new QRadioButton(parent);
    place(w, name, at);
    // The Form decides which option is chosen (both may be clear); Qt must not second-guess it.
    w->setAutoExclusive(false);
    renderers_.push_back(renderer(w, c, Paint::ForeOnly, [w, &c] {
        const QString text = buttonCaption(c.caption);
        if (w->text() != text) w->setText(text);
        if (w->isChecked() != c.value) w->setChecked(c.value);
    }));
    QObject::connect(w, &QRadioButton::clicked, w, [this, &c, group, onClick] {
        // Clicking the option already chosen changes nothing, so it sends nothing either.
        if (c.value) {
            runUser([] {});
            return;
        }
        for (OptionButton* other : group) other->value = false;
        c.value = true;
        runUser(onClick ? onClick : Action([] {}));
    });
    return w;
}

QCheckBox* FormBinder::checkBox(CheckBox& c, const char* name, QWidget* parent, QRect at,
                                Action onClick) {
    auto* w = new QCheckBox(parent);
    place(w, name, at);
    renderers_.push_back(renderer(w, c, Paint::ForeOnly, [w, &c] {
        const QString text = buttonCaption(c.caption);
        if (w->text() != text) w->setText(text);
        if (w->isChecked() != c.value) w->setChecked(c.value);
    }));
    QObject::connect(w, &QCheckBox::clicked, w, [this, &c, onClick](bool checked) {
        c.value = checked;
        runUser(onClick ? onClick : Action([] {}));
    });
    return w;
}

QComboBox* FormBinder::comboBox(ComboBox& c, const char* name, QWidget* parent, QRect at,
                                Action onClick) {
    auto* w = new QComboBox(parent);
    place(w, name, at);
    w->setFocusPolicy(Qt::StrongFocus);
    w->installEventFilter(new WheelGuard(w));
    auto face = std::make_shared<std::optional<std::pair<Colour, Colour>>>();
    renderers_.push_back(renderer(w, c, Paint::Field, [w, &c, face] {
        if (*face != std::pair{c.back, c.fore}) {
            *face = std::pair{c.back, c.fore};
            w->setStyleSheet(listStyle(w->objectName(), c.back, c.fore));
        }
        bool same = w->count() == c.listCount();
        for (int i = 0; same && i < c.listCount(); ++i) {
            same = w->itemText(i) == QString::fromStdString(c.items[static_cast<size_t>(i)].text);
        }
        if (!same) {
            w->clear();
            for (const auto& item : c.items) w->addItem(QString::fromStdString(item.text));
        }
        const int index = c.listIndex < c.listCount() ? c.listIndex : -1;
        if (w->currentIndex() != index) w->setCurrentIndex(index);
    }));
    QObject::connect(w, &QComboBox::activated, w, [this, &c, onClick](int index) {
        c.listIndex = index;
        runUser(onClick ? onClick : Action([] {}));
    });
    return w;
}

QGroupBox* FormBinder::frame(Frame& c, const char* name, QWidget* parent, QRect at) {
    auto* w = new QGroupBox(parent);
    place(w, name, at);
    auto applied = std::make_shared<AppliedColours>();
    auto styled = std::make_shared<std::optional<std::tuple<Colour, Colour, Colour>>>();
    renderers_.push_back([w, &c, applied, styled] {
        const QSignalBlocker block(w);
        renderCommon(w, c, Paint::ForeOnly, *applied);
        const QString title = buttonCaption(c.caption);
        if (w->title() != title) w->setTitle(title);
        const std::tuple<Colour, Colour, Colour> wanted{c.border, c.fore, c.back};
        if (*styled == wanted) return;
        *styled = wanted;
        // The border colour carries meaning (a red group frame: no group chosen yet). Frames
        // stand on the tab's background, except panels laid over a tab (autoFillBackground),
        // which hide what lies beneath them.
        const QString background =
            w->autoFillBackground()
                ? QStringLiteral(" background-color: %1; background-clip: margin;")
                      .arg(colour(c.back).name())
                : QString();
        w->setStyleSheet(
            QStringLiteral("QGroupBox#%1 { border: 1px solid %2; border-radius: 4px;"
                           " margin-top: 8px;%4 }"
                           " QGroupBox#%1::title { subcontrol-origin: margin;"
                           " left: 8px; padding: 0 3px; color: %3; }")
                .arg(w->objectName(), colour(c.border).name(), colour(c.fore).name(), background));
    });
    return w;
}

}  // namespace kv
