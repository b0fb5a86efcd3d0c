#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace penwick {

class EditorContext;

// A named editor operation: whether it may run now, and the operation, which reports whether it
// did something.
class EditorCommand {
public:
    virtual ~EditorCommand() = default;
    virtual bool canExecute(EditorContext& context) = 0;
    virtual bool execute(EditorContext& context) = 0;
};

// The one command implementation: two closures. Commands that belong to an extension hold it
// weakly (`bound`), so a command outliving its extension declines instead of touching freed state.
class ClosureCommand final : public EditorCommand {
public:
    using Block = std::function<bool(EditorContext&)>;

    // Without `canExecuteBlock` the command can always run.
    explicit ClosureCommand(Block executeBlock, Block canExecuteBlock = {})
        : m_execute(std::move(executeBlock)), m_canExecute(std::move(canExecuteBlock)) {}

    template <class T>
    static std::shared_ptr<ClosureCommand>
    bound(const std::shared_ptr<T>& owner, std::function<bool(T&, EditorContext&)> execute,
          std::function<bool(T&, EditorContext&)> canExecute = {}) {
        std::weak_ptr<T> weak = owner;
        Block can;
        if (canExecute) {
            can = [weak, canExecute](EditorContext& context) {
                const auto target = weak.lock();
                return target && canExecute(*target, context);
            };
        }
        return std::make_shared<ClosureCommand>(
            [weak, execute = std::move(execute)](EditorContext& context) {
                const auto target = weak.lock();
                return target && execute(*target, context);
            },
            std::move(can));
    }

    bool hasCanExecuteBlock() const { return bool(m_canExecute); }
    bool canExecute(EditorContext& context) override {
        return !m_canExecute || m_canExecute(context);
    }
    bool execute(EditorContext& context) override { return m_execute && m_execute(context); }

private:
    Block m_execute;
    Block m_canExecute;
};

using EditorCommandMap = QMap<QString, std::shared_ptr<EditorCommand>>;

} // namespace penwick
