#pragma once
// Dates a file back, both its times at once as a copy that keeps them does: a file's time set alone comes as a
// write by no one, after which a reader waits for the file to settle; both set come as no change notice.

#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

inline void Age(const std::string &path, int secondsAgo)
{
    const struct timespec then = {::time(nullptr) - secondsAgo, 0};
    const struct timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}
