// The window system's one handle table: numbered handles, never reused, checked by kind.
#include "platform/win32/HandleTable.h"
#include "platform/win32/Menu.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::detail::HandleKind;
using platform::detail::HandleObject;
using platform::detail::Handles;

// Reports its own destruction through a flag that the test owns. The destructor writes to that
// flag, so the flag must outlive the object.
struct Probe : HandleObject {
    explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { *destroyed_ = true; }
    bool* destroyed_;
};
using ProbeHandles = platform::detail::HandleTable<Probe, HandleKind::Pen>;

TEST(HandleTableTest, HandlesAreNeverReusedAndStaleOnesFindNothing)
{
    // Keeps the handles of removed objects too, so a number given out again after its Remove fails
    // the insert.
    std::set<void*> seen;
    for (int i = 0; i < 100; ++i) {
        bool destroyed = false;
        void* handle = ProbeHandles::Add<void*>(std::make_unique<Probe>(&destroyed));
        EXPECT_TRUE(seen.insert(handle).second) << "handle " << handle << " handed out twice";
        EXPECT_NE(ProbeHandles::Find(handle), nullptr);
        // The object that Remove hands back is a temporary, destroyed at the end of this
        // statement. That is why the flag is already set on the next line.
        EXPECT_NE(ProbeHandles::Remove(handle), nullptr);
        EXPECT_TRUE(destroyed) << "the removed object was handed back and released";
        EXPECT_EQ(ProbeHandles::Find(handle), nullptr);
        EXPECT_EQ(ProbeHandles::Remove(handle), nullptr);
    }
}

TEST(HandleTableTest, WrongKindAndMadeUpValuesFail)
{
    // The counts are compared with this start value, so the table need not be empty.
    const std::size_t live = ProbeHandles::LiveCount();
    bool destroyed = false;
    void* pen = ProbeHandles::Add<void*>(std::make_unique<Probe>(&destroyed));
    EXPECT_EQ(ProbeHandles::LiveCount(), live + 1);
    EXPECT_EQ(Handles::Find(pen, HandleKind::Brush), nullptr);
    EXPECT_EQ(Handles::Remove(pen, HandleKind::Window), nullptr) << "a wrong-kind remove leaves the object";
    // Starts as a different kind, so that the check below proves KindOf wrote its answer.
    HandleKind kind = HandleKind::Window;
    ASSERT_TRUE(Handles::KindOf(pen, kind));
    EXPECT_EQ(kind, HandleKind::Pen);
    EXPECT_EQ(ProbeHandles::Find(nullptr), nullptr);
    EXPECT_EQ(ProbeHandles::Find(&destroyed), nullptr) << "a pointer is never a handle";

    const HMENU menu = CreatePopupMenu();
    EXPECT_EQ(ProbeHandles::Find(menu), nullptr) << "menus share the numbering, not the kind";
    EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(pen)), -1) << "a pen is no menu";
    EXPECT_TRUE(DestroyMenu(menu));

    // Must happen while the flag is still in scope, because the destructor sets it.
    ProbeHandles::Remove(pen);
    EXPECT_EQ(ProbeHandles::LiveCount(), live);
}

} // namespace
