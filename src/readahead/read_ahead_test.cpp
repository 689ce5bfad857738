/*
 * The tests run the pool against the fake platform and count the "open" entries in its log to tell
 * when, and under which name, a directory was read. The fixture holds the directory "top" open,
 * since it is the parent that reads ahead go through. A test with a pool therefore takes, settles
 * or drops its reads and stops the pool before TearDown closes that parent.
 */
#include "readahead/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake_platform.h"
#include "platform/platform.h"

namespace {

std::vector<std::u16string> listed(const DirectoryRead& read) {
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < read.listing.entries.size(); ++i) {
    if (!is_dot_name(read.listing.name(i)))
      names.push_back(read.listing.name(i));
  }
  return names;
}

// Entries are compared whole, so an open of "top/dA" never counts for "top/d".
std::size_t opens_of(const std::string& directory) {
  const std::vector<std::string> log = fake_log_now();
  return std::size_t(std::count(log.begin(), log.end(), "open " + directory));
}

class ReadAheadTest : public testing::Test {
 protected:
  void SetUp() override {
    fake_reset();
    fake_add_directory(u"top");
    fake_add_directory(u"top/a");
    fake_add_file(u"top/a", u"in a");
    fake_add_directory(u"top/b");
    fake_add_file(u"top/b", u"in b");
    top = open_directory(nullptr, nullptr, u"top");
    ASSERT_NE(top, nullptr);
  }

  void TearDown() override {
    close_directory(top);
    // A read that left its search open, in the pool or in the test's own thread, shows here.
    EXPECT_EQ(fake.open_searches, 0);
  }

  // Waits until the pool has read the directory, as the log tells.
  void wait_for_read(const std::string& directory) {
    // Gives up after 5000 sleeps of a millisecond, so a read that never comes fails the test
    // instead of hanging it. The exact count of one also catches a directory read twice.
    for (int i = 0; i < 5000 && opens_of(directory) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(opens_of(directory), 1u);
  }

  DirectoryHandle* top = nullptr;
};

TEST_F(ReadAheadTest, AListingReadAheadStaysWithItsDirectoryWhenItIsRenamed) {
  ReadAhead* pool = start_read_ahead(2);
  PendingRead* pending = read_ahead(pool, top, u"a", u"top/a", 1, 2);
  wait_for_read("top/a");
  // The log shows that the directory was opened, not that its listing is complete, so this call
  // may still have to wait.
  pending = settle_before_rename(pool, pending);
  ASSERT_NE(pending, nullptr) << "a read that was made is kept";
  ASSERT_EQ(rename_entry(u"top/a", u"top/c"), 0);
  DirectoryRead read;
  take_read(pool, pending, top, u"c", u"top/c", &read);
  EXPECT_TRUE(read.readable);
  EXPECT_EQ(listed(read), std::vector<std::u16string>{u"in a"});
  EXPECT_EQ(opens_of("top/c"), 0u) << "read once, under its old name";
  close_read(&read);
  stop_read_ahead(pool);
}

TEST_F(ReadAheadTest, WithoutAPoolEveryDirectoryIsReadWhenTaken) {
  EXPECT_EQ(start_read_ahead(1), nullptr);
  EXPECT_EQ(read_ahead(nullptr, top, u"a", u"top/a", 1, 2), nullptr);
  EXPECT_TRUE(fake.log.empty());
  DirectoryRead read;
  take_read(nullptr, nullptr, top, u"b", u"top/b", &read);
  EXPECT_EQ(listed(read), std::vector<std::u16string>{u"in b"});
  close_read(&read);
  // The same struct is used again, so the checks also show that nothing of the read of "top/b"
  // passes for this one.
  take_read(nullptr, nullptr, top, u"none", u"top/none", &read);
  EXPECT_FALSE(read.readable);
  EXPECT_EQ(read.handle, nullptr);
}

// Two threads hold eight reads ahead at most: the ninth waits in the queue
// until the walk takes one.
TEST_F(ReadAheadTest, AReadThatWaitsForRoomIsMadeUnderTheNameThatTheWalkTakesItBy) {
  std::vector<std::u16string> names;
  // Makes dA to dJ. dH, at index 7, is the eighth and last to fit, and dI, at index 8, is the one
  // that must wait.
  for (int i = 0; i < 10; ++i) {
    names.push_back(u"d" + std::u16string(1, char16_t(u'A' + i)));
    fake_add_directory(u"top/" + names.back());
  }
  fake_add_file(u"top/dI", u"in dI");
  ReadAhead* pool = start_read_ahead(2);
  std::vector<PendingRead*> pending;
  for (int i = 0; i < 10; ++i)
    pending.push_back(read_ahead(pool, top, names[i].c_str(), (u"top/" + names[i]).c_str(), 1, i));
  wait_for_read("top/dH");
  // That something does not happen can only be given time: a pool without the limit would open dI
  // during this pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(opens_of("top/dI"), 0u) << "no room for a ninth read";
  EXPECT_EQ(settle_before_rename(pool, pending[8]), nullptr) << "a read not started is dropped";
  ASSERT_EQ(rename_entry(u"top/dI", u"top/dZ"), 0);
  DirectoryRead read;
  // With no pending read left, the directory is read here and now, under its new name.
  take_read(pool, nullptr, top, u"dZ", u"top/dZ", &read);
  EXPECT_EQ(listed(read), std::vector<std::u16string>{u"in dI"});
  close_read(&read);
  // Taking one makes room for the next.
  take_read(pool, pending[0], top, u"dA", u"top/dA", &read);
  close_read(&read);
  // dI has left the queue, so the freed place goes to dJ.
  wait_for_read("top/dJ");
  // Read 0 was taken and read 8 dropped by the settling, so both are gone already. The others are
  // let go while "top" is still open.
  for (int i = 1; i < 10; ++i) {
    if (i != 8)
      drop_read(pool, pending[i]);
  }
  stop_read_ahead(pool);
}

}  // namespace
