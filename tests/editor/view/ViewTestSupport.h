#pragma once

#include "editor/core/EditorContext.h"
#include "editor/core/EditorExtension.h"

#include <QString>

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

// The arrow rule: "->" just typed at the paragraph's end becomes "→", in one edit transaction.
inline InputRule arrowRule() {
    return {*InputRule::compile(QStringLiteral("->$")),
            [](const InputRuleMatch& match, EditorContext& context) {
                EditTransaction edit(context);
                if (!edit)
                    return false;
                edit.storage()->replace(match.range(), QStringLiteral("→"));
                return true;
            }};
}

} // namespace penwick::test
