// The message-handler tree: links, targets, delivery order and the originator test.
#include "MessageTestObjects.h"

#include <gtest/gtest.h>

namespace {

// Builds small trees of TestNode objects on the stack and checks how linking and unlinking change
// each node's parent, send target and reference count. AddHandler and RemoveHandler change those
// links, and HandleMessage on a root then walks them in the order in which they were added. The
// nodes count references without deleting themselves, so a count can still be read after the last
// release. The final test needs no tree, because a node's refusal depends on the message's flags
// and originator alone.
TEST(MessageHandlerTree, EveryNodeTargetsTheRootAndRemovalRestoresItsOwnTarget)
{
    TestNode root, child, grandchild;
    EXPECT_EQ(TargetOf(&root), &root) << "a new node is its own target";

    ASSERT_EQ(root.AddHandler(&child), S_OK);
    ASSERT_EQ(child.AddHandler(&grandchild), S_OK);
    EXPECT_EQ(child.Parent(), &root);
    EXPECT_EQ(grandchild.Parent(), &child);
    EXPECT_EQ(TargetOf(&child), &root);
    EXPECT_EQ(TargetOf(&grandchild), &root) << "the target is the parent's target, not the parent";
    EXPECT_EQ(root.SubHandlers().GetCount(), 1);
    EXPECT_EQ(child.references, 1u) << "the parent holds its sub-handler";
    EXPECT_EQ(root.references, 2u) << "each sender below the root holds the root";

    EXPECT_EQ(child.RemoveHandler(&grandchild), S_OK);
    EXPECT_EQ(grandchild.Parent(), nullptr);
    EXPECT_EQ(TargetOf(&grandchild), &grandchild);
    EXPECT_EQ(grandchild.references, 0u);
    // Out of the tree, grandchild targets itself again and gives up its hold on root, which leaves
    // child's: 2 becomes 1.
    EXPECT_EQ(root.references, 1u);
    EXPECT_EQ(root.RemoveHandler(&child), S_OK);
    EXPECT_EQ(root.references, 0u);
    EXPECT_EQ(child.references, 0u);
}

TEST(MessageHandlerTree, RemovingAStrangerFailsAndChangesNothing)
{
    TestNode root, member, other, stranger;
    // The stranger gets a parent of its own, so a failed removal that still cut its link or moved
    // its target would show.
    ASSERT_EQ(other.AddHandler(&stranger), S_OK);
    ASSERT_EQ(root.AddHandler(&member), S_OK);

    EXPECT_EQ(root.RemoveHandler(&stranger), E_FAIL);
    EXPECT_EQ(stranger.Parent(), &other) << "the stranger keeps its own parent";
    EXPECT_EQ(TargetOf(&stranger), &other);
    EXPECT_EQ(stranger.references, 1u);
    EXPECT_EQ(root.SubHandlers().GetCount(), 1);

    // Removing null answers S_FALSE, which still passes SUCCEEDED, while adding null is an error.
    // Neither touches the list.
    EXPECT_EQ(root.RemoveHandler(nullptr), S_FALSE);
    EXPECT_EQ(root.AddHandler(nullptr), E_POINTER);
    EXPECT_EQ(root.SubHandlers()[0], &member);
    EXPECT_EQ(root.RemoveHandler(&member), S_OK);
    EXPECT_EQ(other.RemoveHandler(&stranger), S_OK);
}

TEST(MessageHandlerTree, DestroyedNodeUnlinksAndReleasesItsSubHandlers)
{
    // The host takes a node out of its tree and drops it; the node's sub-handler still targets the top.
    TestNode top, child;
    {
        TestNode middle;
        ASSERT_EQ(top.AddHandler(&middle), S_OK);
        ASSERT_EQ(middle.AddHandler(&child), S_OK);
        EXPECT_EQ(TargetOf(&child), &top);
        // Taking middle out of top leaves child linked below middle, so child keeps its one
        // reference until the block ends.
        ASSERT_EQ(top.RemoveHandler(&middle), S_OK);
        EXPECT_EQ(child.references, 1u);
    }
    EXPECT_EQ(child.references, 0u);
    EXPECT_EQ(child.Parent(), nullptr);
    EXPECT_EQ(TargetOf(&child), &child);
    EXPECT_EQ(top.references, 0u) << "the sub-handler let go of its target";
}

TEST(MessageHandlerTree, SubHandlersAreAskedInOrderUntilOneTakesTheMessage)
{
    struct Case {
        const char* name;
        bool firstTakes, secondTakes;
        HRESULT expected;
        std::vector<std::string> asked;
    };
    // A node answers S_FALSE when it takes a message, and that ends the walk; S_OK lets it go on.
    // When the second takes, first logs and answers S_OK, second logs and answers S_FALSE, and
    // third is not asked. The root has no log, so its own call leaves no entry.
    const Case cases[] = {
        {"nobody takes", false, false, S_OK, {"first", "second", "third"}},
        {"first takes", true, false, S_FALSE, {"first"}},
        {"second takes", false, true, S_FALSE, {"first", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageLog log;
        TestNode root, first("first", &log, c.firstTakes), second("second", &log, c.secondTakes),
            third("third", &log);
        for (TestNode* node : {&first, &second, &third})
            ASSERT_EQ(root.AddHandler(node), S_OK);
        TestMessage message(7, 0);
        EXPECT_EQ(root.HandleMessage(&message), c.expected);
        EXPECT_EQ(log.calls, c.asked);
        // Unlinks while all the nodes are alive, since the end of the loop body destroys the
        // sub-handlers before root.
        for (TestNode* node : {&first, &second, &third})
            ASSERT_EQ(root.RemoveHandler(node), S_OK);
    }
}

TEST(MessageHandlerTree, NodeRefusesOnlyItsOwnMessageMarkedNotToOriginator)
{
    TestNode node, other;
    struct Case {
        ULONG flags;
        void* originator;
        VARIANT_BOOL accepted;
    };
    // The originator is the address of a node's sender, not of the node. Refusal needs both the
    // flag and the node's own sender; a foreign or null originator, or a missing flag, is
    // accepted.
    const Case cases[] = {
        {HFW_MSG_NOT_TO_ORIGINATOR, &node.MessageSender(), VARIANT_FALSE},
        {HFW_MSG_NOT_TO_ORIGINATOR, &other.MessageSender(), VARIANT_TRUE},
        {HFW_MSG_NOT_TO_ORIGINATOR, nullptr, VARIANT_TRUE},
        {0, &node.MessageSender(), VARIANT_TRUE},
    };
    for (const Case& c : cases) {
        TestMessage message(1, c.flags);
        message.SetOriginator(c.originator);
        EXPECT_EQ(node.Accepts(&message), c.accepted) << c.flags << " " << c.originator;
    }
}

} // namespace
