#pragma once

#include <coroutine>
#include <list>
#include <memory>

namespace penwick {

// Lets the asynchronous operations of one owner run one at a time, in the order they asked for
// their turn. An operation takes a ticket, awaits its turn and holds it until the ticket goes out
// of scope:
//
//     TurnQueue::Ticket ticket(m_turns);
//     co_await ticket.turn();
//
// A ticket destroyed while still in line (its coroutine was destroyed) leaves the line. The
// queue's state is shared with every ticket, so an operation that outlives the queue's owner
// still hands its turn on safely. Single-threaded: use it on one thread only.
class TurnQueue {
public:
    class Ticket;

private:
    struct State {
        bool busy = false;
        std::list<Ticket*> waiting;
    };

public:
    class Ticket {
    public:
        explicit Ticket(TurnQueue& queue) : m_state(queue.m_state) {}
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

        // What the caller awaits; it resumes once the turn is this ticket's.
        class Awaiter {
        public:
            explicit Awaiter(Ticket& ticket) : m_ticket(&ticket) {}
            bool await_ready() { return m_ticket->tryTake(); }
            void await_suspend(std::coroutine_handle<> handle) { m_ticket->enqueue(handle); }
            void await_resume() {}

        private:
            Ticket* m_ticket;
        };
        Awaiter turn() { return Awaiter(*this); }

    private:
        bool tryTake();
        void enqueue(std::coroutine_handle<> handle);

        std::shared_ptr<State> m_state;
        std::coroutine_handle<> m_handle;
        bool m_holding = false;
        bool m_waiting = false;
    };

    TurnQueue() : m_state(std::make_shared<State>()) {}

private:
    std::shared_ptr<State> m_state;
};

inline TurnQueue::Ticket::~Ticket() {
    if (m_waiting) {
        m_state->waiting.remove(this);
        return;
    }
    if (!m_holding) {
        return;
    }
    if (m_state->waiting.empty()) {
        m_state->busy = false;
        return;
    }
    // The turn passes straight to the next in line; the queue stays busy.
    Ticket* next = m_state->waiting.front();
    m_state->waiting.pop_front();
    next->m_waiting = false;
    next->m_holding = true;
    next->m_handle.resume();
}

inline bool TurnQueue::Ticket::tryTake() {
    if (m_state->busy) {
        return false;
    }
    m_state->busy = true;
    m_holding = true;
    return true;
}

inline void TurnQueue::Ticket::enqueue(std::coroutine_handle<> handle) {
    m_handle = handle;
    m_waiting = true;
    m_state->waiting.push_back(this);
}

} // namespace penwick
