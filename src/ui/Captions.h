#pragma once

#include <QLabel>
#include <QRect>
#include <QString>

namespace kv {

// A fixed caption beside the boxes of a tab: not a Form control, it never changes.
inline QLabel* FixedCaption(QWidget* parent, const QString& text, QRect at) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(at);
    l->setWordWrap(true);
    return l;
}

}  // namespace kv
