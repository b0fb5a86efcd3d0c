#include "editor/interchange/ParsedHtml.h"

#include "editor/interchange/GumboApi.h"
#include "editor/interchange/HtmlNestingScan.h"

#include <csetjmp>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace penwick {

namespace {

// The time the parse has spent is the processor time of the thread running it: the budget is
// there to stop input that makes the parser work too hard, and a busy machine that keeps the
// thread waiting must not make an ordinary document fail.
std::chrono::nanoseconds parsingTime() {
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

// Every block the parser holds, in one list, so the document frees them without walking the
// tree, and the budget the parser spends.
struct ParsedHtml::Arena {
    struct alignas(std::max_align_t) Block {
        Block* previous;
        Block* next;
    };

    Block head{&head, &head};
    std::size_t allocated = 0; // every byte ever asked for, freed ones included
    std::size_t allocationBudget = 0;
    std::chrono::nanoseconds deadline{}; // in parsingTime()
    unsigned allocationsSinceClock = 0;
    std::jmp_buf* escape = nullptr;
    const char* failure = nullptr;

    ~Arena() {
        for (Block* block = head.next; block != &head;) {
            Block* next = block->next;
            std::free(block);
            block = next;
        }
    }

    // Leaves the parse for the setjmp in runParse: the frames in between are the parser's C code
    // and this allocator, which hold nothing that needs unwinding.
    [[noreturn]] void abandon(const char* why) {
        failure = why;
        std::longjmp(*escape, 1);
    }

    static void* allocate(void* userdata, std::size_t size) {
        auto* arena = static_cast<Arena*>(userdata);
        arena->allocated += size;
        if (arena->allocated > arena->allocationBudget)
            arena->abandon("the parse needed more memory than its budget");
        // The parser allocates for every token; the clock is read every so often.
        if (++arena->allocationsSinceClock >= 256) {
            arena->allocationsSinceClock = 0;
            if (parsingTime() > arena->deadline)
                arena->abandon("the parse took longer than its budget");
        }
        if (size > std::numeric_limits<std::size_t>::max() - sizeof(Block))
            arena->abandon("the parser asked for an impossible block");
        auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
        if (!block)
            arena->abandon("out of memory");
        block->previous = &arena->head;
        block->next = arena->head.next;
        arena->head.next->previous = block;
        arena->head.next = block;
        return block + 1;
    }

    static void deallocate(void* userdata, void* pointer) {
        Q_UNUSED(userdata)
        if (!pointer)
            return;
        Block* block = static_cast<Block*>(pointer) - 1;
        block->previous->next = block->next;
        block->next->previous = block->previous;
        std::free(block);
    }
};

namespace {

// Only trivially destructible locals live here, so leaving through longjmp is well defined.
GumboOutput* runParse(const GumboOptions& options, const char* data, std::size_t size,
                      std::jmp_buf& escape) {
    if (setjmp(escape) != 0)
        return nullptr;
    return gumbo().gumbo_parse_with_options(&options, data, size);
}

} // namespace

ParsedHtml::ParsedHtml(QByteArray source, std::unique_ptr<Arena> arena, GumboOutput* output)
    : m_source(std::move(source)), m_arena(std::move(arena)), m_output(output) {}

// The arena frees the tree; gumbo's own destruction would recurse once per level.
ParsedHtml::~ParsedHtml() = default;

std::variant<std::unique_ptr<ParsedHtml>, QString> ParsedHtml::parse(const QByteArray& utf8,
                                                                     const Limits& limits) {
    const HtmlNestingEstimate estimate = estimateHtmlNesting(
        utf8, limits.maxDepth, limits.baseWork + limits.workPerInputByte * utf8.size());
    if (estimate.exceeded) {
        return estimate.maxDepth > limits.maxDepth
                   ? QStringLiteral("elements nested more than %1 deep").arg(limits.maxDepth)
                   : QStringLiteral("too many elements too deeply nested");
    }
    if (!GumboApi::find())
        return QStringLiteral("this system cannot read HTML: libgumbo is missing");
    auto arena = std::make_unique<Arena>();
    arena->allocationBudget =
        std::size_t(limits.baseAllocationBytes) +
        std::size_t(utf8.size()) * std::size_t(limits.allocationBytesPerInputByte);
    const auto megabytes = utf8.size() / (1024 * 1024);
    arena->deadline = parsingTime() + limits.baseTime + limits.timePerMegabyte * megabytes;

    GumboOptions options = *gumbo().kGumboDefaultOptions;
    options.allocator = &Arena::allocate;
    options.deallocator = &Arena::deallocate;
    options.userdata = arena.get();
    options.max_errors = 0; // errors are not read; recording them costs memory

    std::jmp_buf escape;
    arena->escape = &escape;
    GumboOutput* output = runParse(options, utf8.constData(), std::size_t(utf8.size()), escape);
    arena->escape = nullptr;
    if (!output)
        return QString::fromLatin1(arena->failure ? arena->failure : "the parser gave no tree");
    return std::unique_ptr<ParsedHtml>(new ParsedHtml(utf8, std::move(arena), output));
}

const GumboVector* ParsedHtml::children(const GumboNode* node) {
    switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
        return &node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        return &node->v.element.children;
    default:
        return nullptr;
    }
}

const GumboNode* ParsedHtml::document() const {
    return m_output ? m_output->document : nullptr;
}

namespace {

// A piece of the parser's output that points into the source, checked to lie within it.
std::optional<ParsedHtml::SourceRange> rangeIn(const QByteArray& source,
                                               const GumboStringPiece& piece) {
    if (!piece.data || piece.length == 0)
        return std::nullopt;
    const char* begin = source.constData();
    const char* end = begin + source.size();
    if (piece.data < begin || piece.data > end || piece.length > std::size_t(end - piece.data))
        return std::nullopt;
    return ParsedHtml::SourceRange{qsizetype(piece.data - begin), qsizetype(piece.length)};
}

} // namespace

std::optional<ParsedHtml::SourceRange> ParsedHtml::startTagSource(const GumboNode* element) const {
    if (!element || (element->type != GUMBO_NODE_ELEMENT && element->type != GUMBO_NODE_TEMPLATE))
        return std::nullopt;
    const auto range = rangeIn(m_source, element->v.element.original_tag);
    if (!range || m_source[range->start] != '<' ||
        m_source[range->start + range->length - 1] != '>')
        return std::nullopt;
    return range;
}

const GumboNode* ParsedHtml::body() const {
    const GumboNode* root = m_output ? m_output->root : nullptr;
    if (!root || root->type != GUMBO_NODE_ELEMENT)
        return nullptr;
    const GumboVector& children = root->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY)
            return child;
    }
    return nullptr;
}

} // namespace penwick
