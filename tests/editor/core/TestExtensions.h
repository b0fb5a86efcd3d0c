#pragma once

#include "editor/core/EditorContext.h"
#include "editor/core/EditorExtension.h"
#include "platform/log/SystemLog.h"

#include <QStringList>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace penwick::test {

// A configurable extension that records the hooks it receives into a shared journal.
class ProbeExtension : public EditorExtension {
public:
    ProbeExtension(QString name, int priority = DefaultPriority, QStringList* journal = nullptr)
        : m_name(std::move(name)), m_priority(priority), m_journal(journal) {}

    QString name() const override { return m_name; }
    int priority() const override { return m_priority; }

    void onCreate(EditorContext&) override { note(QStringLiteral("create")); }
    void onDestroy(EditorContext&) override { note(QStringLiteral("destroy")); }
    void onUpdate(EditorContext&) override { note(QStringLiteral("update")); }
    void onSelectionUpdate(EditorContext&) override { note(QStringLiteral("selection")); }
    void onFocus(EditorContext&) override { note(QStringLiteral("focus")); }
    void onBlur(EditorContext&) override { note(QStringLiteral("blur")); }

    EditorCommandMap commands() override {
        ++commandRequests;
        return m_commands;
    }
    QList<KeyBinding> keyBindings() override { return m_bindings; }
    QList<InputRule> inputRules() override { return m_inputRules; }
    QList<PasteRule> pasteRules() override { return m_pasteRules; }
    ToolbarState toolbarState(EditorContext&) override { return m_toolbar; }

    ProbeExtension& command(const QString& name, ClosureCommand::Block run,
                            ClosureCommand::Block can = {}) {
        m_commands.insert(name, std::make_shared<ClosureCommand>(std::move(run), std::move(can)));
        return *this;
    }
    ProbeExtension& binding(const QString& key, KeyModifiers modifiers,
                            std::function<bool(EditorContext&)> handler) {
        m_bindings.append({key, modifiers, std::move(handler)});
        return *this;
    }
    ProbeExtension& inputRule(const QString& pattern,
                              std::function<bool(const InputRuleMatch&, EditorContext&)> handler) {
        m_inputRules.append({*InputRule::compile(pattern), std::move(handler)});
        return *this;
    }
    ProbeExtension& pasteRule(const QString& name, decltype(PasteRule::handler) handler) {
        m_pasteRules.append({name, std::move(handler)});
        return *this;
    }
    ProbeExtension& toolbar(const QString& key, bool on) {
        m_toolbar.insert(key, on);
        return *this;
    }

    int commandRequests = 0;

private:
    void note(const QString& hook) {
        if (m_journal)
            m_journal->append(m_name + QLatin1Char('.') + hook);
    }

    QString m_name;
    int m_priority;
    QStringList* m_journal;
    EditorCommandMap m_commands;
    QList<KeyBinding> m_bindings;
    QList<InputRule> m_inputRules;
    QList<PasteRule> m_pasteRules;
    ToolbarState m_toolbar;
};

inline std::shared_ptr<ProbeExtension> probe(const QString& name, int priority = 100,
                                             QStringList* journal = nullptr) {
    return std::make_shared<ProbeExtension>(name, priority, journal);
}

inline QStringList namesOf(const EditorExtensionList& extensions) {
    QStringList names;
    for (const auto& e : extensions)
        names.append(e->name());
    return names;
}

// Log lines so far whose message starts with `prefix` (the store keeps the whole run's lines).
inline int countLogLines(const QString& prefix, const QString& contains = {}) {
    int count = 0;
    for (const auto& entry : SystemLog::shared().store().entriesSince(0))
        count += entry.message.startsWith(prefix) && entry.message.contains(contains);
    return count;
}

} // namespace penwick::test
