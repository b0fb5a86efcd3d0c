#pragma once

#include "editor/core/EditorContext.h"
#include "editor/core/EditorExtension.h"
#include "editor/view/WickTextView.h"

#include <QApplication>
#include <QBuffer>
#include <QDropEvent>
#include <QImage>
#include <QString>
#include <QTextCursor>

#include <functional>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace penwick::test {

// An extension assembled from lambdas, for the view's tests.
class LambdaExtension : public EditorExtension {
public:
    explicit LambdaExtension(QString name, int priority = DefaultPriority)
        : m_name(std::move(name)), m_priority(priority) {}
    QString name() const override { return m_name; }
    int priority() const override { return m_priority; }
    QList<KeyBinding> keyBindings() override { return bindings; }
    QList<InputRule> inputRules() override { return rules; }
    QList<PasteRule> pasteRules() override { return pasteRulesList; }
    void onFocus(EditorContext&) override { ++focused; }
    void onBlur(EditorContext&) override { ++blurred; }

    QList<KeyBinding> bindings;
    QList<InputRule> rules;
    QList<PasteRule> pasteRulesList;
    int focused = 0;
    int blurred = 0;

private:
    QString m_name;
    int m_priority;
};

// The arrow rule: "->" just typed at the paragraph's end becomes "→", in one undo step.
inline InputRule arrowRule() {
    return {*InputRule::compile(QStringLiteral("->$")),
            [](const InputRuleMatch& match, EditorContext& context) {
                UndoStep edit(context);
                if (!edit)
                    return false;
                edit.storage()->replace(match.range(), QStringLiteral("→"));
                return true;
            }};
}

// Drags `data` into the view from outside and drops it on the place of character `at`; true
// when the view took the drop.
inline bool dropAt(WickTextView& view, QMimeData& data, qsizetype at) {
    QTextCursor place(view.document());
    place.setPosition(int(at));
    const QPoint point = view.cursorRect(place).center();
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &drop);
    return drop.isAccepted();
}

inline QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace penwick::test
