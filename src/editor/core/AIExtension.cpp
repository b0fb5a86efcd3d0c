#include "editor/core/AIExtension.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"
#include "foundation/Error.h"
#include "platform/text/PlainText.h"

namespace penwick {

namespace {

QString describe(const std::exception& error) {
    if (const auto* known = dynamic_cast<const Error*>(&error))
        return known->userMessage();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

QString AIExtension::wrapped(const QString& text) {
    return QStringLiteral("<user_content>") + text + QStringLiteral("</user_content>");
}

EditorCommandMap AIExtension::commands() {
    const auto self = sharedSelf<AIExtension>();
    auto starter = [](Request request) {
        return [request](AIExtension& extension, EditorContext& context) {
            spawn([weak = extension.weakSelf<AIExtension>(), ctx = QPointer(&context), request] {
                return run(weak, ctx, request);
            });
            return true;
        };
    };
    using Bound = std::function<bool(AIExtension&, EditorContext&)>;
    return {
        {QStringLiteral("aiContinue"),
         ClosureCommand::bound<AIExtension>(self, starter(Request::Continue))},
        {QStringLiteral("aiImprove"),
         ClosureCommand::bound<AIExtension>(self, starter(Request::Improve))},
        {QStringLiteral("aiSummarize"),
         ClosureCommand::bound<AIExtension>(self, starter(Request::Summarize))},
        {QStringLiteral("aiAcceptSuggestion"),
         ClosureCommand::bound<AIExtension>(self, Bound([](AIExtension& e, EditorContext& c) {
                                                e.accept(c);
                                                return true;
                                            }))},
        {QStringLiteral("aiRejectSuggestion"),
         ClosureCommand::bound<AIExtension>(self, Bound([](AIExtension& e, EditorContext&) {
                                                e.reject();
                                                return true;
                                            }))},
    };
}

QList<KeyBinding> AIExtension::keyBindings() {
    return {{QStringLiteral(" "), KeyModifier::Command | KeyModifier::Shift,
             [](EditorContext& context) { return context.executeCommand("aiContinue"); }}};
}

QList<SlashCommandItem> AIExtension::slashCommandItems() {
    auto action = [](const QString& command) {
        return [command](EditorContext& context) { context.executeCommand(command); };
    };
    const QString category = QStringLiteral("AI");
    return {
        {"ai.continue", "Continue Writing", "AI continues from cursor", "sparkles", category,
         action("aiContinue")},
        {"ai.improve", "Improve Writing", "Enhance selected text", "wand.and.stars", category,
         action("aiImprove")},
        {"ai.summarize", "Summarize", "Summarize selected text", "text.justify.leading", category,
         action("aiSummarize")},
    };
}

void AIExtension::report(const QString& message) {
    if (onError)
        onError(message);
}

void AIExtension::suggest(const QString& suggestion, TextRange range) {
    m_pendingSuggestion = suggestion;
    m_pendingRange = range;
    if (onSuggestion)
        onSuggestion(suggestion, range);
}

Task<> AIExtension::run(std::weak_ptr<AIExtension> weak, QPointer<EditorContext> context,
                        Request request) {
    auto self = weak.lock();
    if (!self)
        co_return;
    const auto provider = self->m_provider.lock();
    TextStorage* storage = context ? context->textStorage() : nullptr;
    if (!provider || !storage) {
        self->report(QStringLiteral("AI provider not configured"));
        co_return;
    }
    const TextRange selection = storage->selectedRange();
    const QString text = storage->string();
    TextRange target = selection;
    if (request == Request::Continue) {
        target = {selection.location, 0};
    } else if (selection.isEmpty()) {
        self->report(request == Request::Improve ? QStringLiteral("Select text to improve")
                                                 : QStringLiteral("Select text to summarize"));
        co_return;
    }
    // The request may take long; nothing here may hold the extension meanwhile.
    self.reset();

    QString answer;
    std::optional<QString> failure;
    try {
        if (request == Request::Continue) {
            qsizetype start = std::max<qsizetype>(0, selection.location - ContextLength);
            // Half a surrogate pair is not text a provider can read; start after it.
            if (start > 0 && start < text.size() && text.at(start).isLowSurrogate())
                ++start;
            const QString before =
                PlainText::of(storage->attributedSubstring({start, selection.location - start}));
            answer = co_await provider->continueWriting(ContinueInstruction, wrapped(before));
        } else if (request == Request::Improve) {
            const QString selected = PlainText::of(storage->attributedSubstring(selection));
            answer = co_await provider->improve(wrapped(selected), ImproveInstruction);
        } else {
            const QString prompt = SummarizeInstruction + QLatin1Char('\n') +
                                   wrapped(PlainText::of(storage->attributedSubstring(selection)));
            answer = co_await provider->summarize(prompt);
        }
    } catch (const std::exception& error) {
        failure = QStringLiteral("AI error: ") + describe(error);
    }
    self = weak.lock();
    if (!self)
        co_return;
    if (failure)
        self->report(*failure);
    else
        self->suggest(answer, target);
}

bool AIExtension::accept(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!m_pendingSuggestion || !m_pendingRange || !storage ||
        m_pendingRange->end() > storage->length())
        return false;
    TextAttributes typing = storage->typingAttributes();
    if (typing.isEmpty())
        typing = EditorContext::defaultTypingAttributes();
    if (!context.insertText(AttributedText(*m_pendingSuggestion, typing), *m_pendingRange))
        return false;
    m_pendingSuggestion.reset();
    m_pendingRange.reset();
    return true;
}

void AIExtension::reject() {
    m_pendingSuggestion.reset();
    m_pendingRange.reset();
    if (onSuggestionDismiss)
        onSuggestionDismiss();
}

ExtensionCatalogue ExtensionCatalogue::withCoreExtensions() {
    ExtensionCatalogue catalogue;
    catalogue.registerFactory(QStringLiteral("ai"), [] { return std::make_shared<AIExtension>(); });
    return catalogue;
}

} // namespace penwick
