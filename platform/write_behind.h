#pragma once
// Writing one block while the caller fills the next.

#include <cstddef>
#include <functional>
#include <memory>

namespace quarrow {

// Two blocks of blockSize: the caller fills one (Block) and hands it over
// (Write); a thread of this object's writes it through the sink while the
// caller fills the other. Writes reach the sink in the order handed over,
// and nothing more is held than the two blocks. Where the process may run
// on one processor only, a second thread would only take turns with the
// first: each block is then written at once, on the caller's thread. The
// thread takes a block only once the caller wants the next one, so the
// last block of a file (all of a small one) is written by Finish, on the
// caller's thread.
class WriteBehind {
public:
    // Writes size bytes somewhere; false when they could not be written.
    using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;

    explicit WriteBehind(std::size_t blockSize, bool threaded = SeveralProcessors());
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Starts handing blocks to sink (a new file, say), after Finish.
    void Begin(Sink sink);
    // A block of blockSize bytes that no write uses, to fill; waits for the
    // write of the block handed over two writes ago.
    unsigned char* Block();
    // Hands over the first size bytes of the block Block() gave. False once
    // a write since Begin failed (it may have failed a block earlier);
    // nothing more then reaches the sink until the next Begin.
    bool Write(std::size_t size);
    // Waits until every block handed over is written (or passed over after
    // a failure) and lets the sink go; true when every write since Begin
    // succeeded. Safe to call again.
    bool Finish();

    bool Threaded() const;
    // Whether this process may run on more than one processor at once.
    static bool SeveralProcessors();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace quarrow
