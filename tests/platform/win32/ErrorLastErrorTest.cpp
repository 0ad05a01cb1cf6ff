/*
 * Checks that the last-error code is kept per thread: a thread started while this one holds an
 * error still reads success, and the code it sets does not reach this one.
 */
#include "platform/win32/Errors.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(LastErrorTest, EachThreadHasItsOwnCode)
{
    SetLastError(ERROR_ACCESS_DENIED);

    DWORD seenByNewThread = 12345;
    DWORD setByNewThread = 0;
    std::thread([&] {
        seenByNewThread = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
        setByNewThread = GetLastError();
    }).join();

    EXPECT_EQ(ERROR_SUCCESS, seenByNewThread);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, setByNewThread);
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    SetLastError(ERROR_SUCCESS);
}

} // namespace
