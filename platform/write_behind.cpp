#include "write_behind.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "io_buffer.h"
#include "side_by_side.h"

namespace quarrow {

struct WriteBehind::State {
    State(std::size_t size, bool wanted) : blockSize(size), threaded(wanted) {}

    // The thread: each block handed over, in turn, to the sink.
    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || queued[next] != 0; });
            if (queued[next] == 0) return; // stopping, nothing left
            const std::size_t size = queued[next];
            const bool skip = failed;
            lock.unlock();
            const bool written = skip || sink(blocks[next].data(), size);
            lock.lock();
            if (!written) failed = true;
            queued[next] = 0;
            next ^= 1;
            changed.notify_all();
        }
    }

    const std::size_t blockSize;
    bool threaded;
    IoBuffer blocks[2];
    int filling = 0;            // the block the caller fills next
    std::size_t queued[2] = {}; // bytes to write from each block; 0: none
    std::size_t held = 0;       // bytes of the block handed over last, not yet queued
    int next = 0;               // the block the thread writes next
    bool failed = false;
    bool stopping = false;
    Sink sink;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread; // started with the first Begin
};

WriteBehind::WriteBehind(std::size_t blockSize, bool threaded)
    : m_state(std::make_unique<State>(blockSize, threaded)) {}

WriteBehind::~WriteBehind() {
    Finish();
    if (!m_state->thread.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->changed.notify_all();
    m_state->thread.join();
}

void WriteBehind::Begin(Sink sink) {
    Finish();
    State& state = *m_state;
    state.sink = std::move(sink);
    if (state.threaded && !state.thread.joinable()) {
        try {
            state.thread = std::thread([&state] { state.Run(); });
        } catch (const std::system_error&) {
            state.threaded = false; // no thread to be had: written at once
        }
    }
}

unsigned char* WriteBehind::Block() {
    State& state = *m_state;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.held != 0) {
        // Another block is wanted: the one held goes to the thread.
        state.queued[state.filling ^ 1] = state.held;
        state.held = 0;
        state.changed.notify_all();
    }
    state.changed.wait(lock, [&state] { return state.queued[state.filling] == 0; });
    IoBuffer& block = state.blocks[state.filling];
    if (block.empty()) block.resize(state.blockSize);
    return block.data();
}

bool WriteBehind::Write(std::size_t size) {
    State& state = *m_state;
    if (!state.threaded) {
        if (state.failed) return false;
        if (size != 0 && !state.sink(state.blocks[state.filling].data(), size)) state.failed = true;
        return !state.failed;
    }
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.failed) return false;
    if (size == 0) return true;
    // Held until another block is wanted. A file of one block, most files
    // of a game, is then written by Finish on this thread: waking the
    // thread for it cost more than the write (300 small files took 30 to
    // 40 ms, against 20 without the thread).
    state.held = size;
    state.filling ^= 1;
    return true;
}

bool WriteBehind::Finish() {
    State& state = *m_state;
    std::unique_lock<std::mutex> lock(state.mutex);
    state.changed.wait(lock, [&state] { return state.queued[0] == 0 && state.queued[1] == 0; });
    if (state.held != 0) {
        const std::size_t size = state.held;
        state.held = 0;
        if (!state.failed) {
            lock.unlock();
            const bool wrote = state.sink(state.blocks[state.filling ^ 1].data(), size);
            lock.lock();
            if (!wrote) state.failed = true;
        }
        state.next ^= 1; // the thread's turn passes the block written here
    }
    const bool written = !state.failed;
    state.failed = false;
    state.sink = nullptr;
    return written;
}

bool WriteBehind::Threaded() const {
    return m_state->threaded;
}

bool WriteBehind::SeveralProcessors() {
    return UsableProcessors() > 1;
}

} // namespace quarrow
