// A wide stream buffer that writes straight into the block of a KVT::String.
#pragma once

#include "core/MemStreamBufBase.h"
#include "core/String.h"

namespace KVT {

class StringStreamBuf : public MemStreamBufBase {
public:
    StringStreamBuf() noexcept : MemStreamBufBase(ModeRead | ModeWrite) {}
    StringStreamBuf(const StringStreamBuf&) = delete;
    StringStreamBuf& operator=(const StringStreamBuf&) = delete;

    // Ends the text with a NUL and sets the String's length; the next write or positioning reopens the
    // buffer and continues the text.
    void Finish();
    // Finish, then a shared copy of the String.
    String str();
    bool IsFinished() const noexcept { return m_finished; }

protected:
    Block AcquireBuffer() override;
    Block GrowBuffer(int n) override;
    // Continues writing after Finish, on a representation of the buffer's own.
    Block Reopen();

private:
    Block BlockOf() const noexcept;

    String m_string;
    bool m_finished = false;
    bool m_addedNul = false; // Finish wrote the NUL (writing resumes over it)
};

} // namespace KVT
