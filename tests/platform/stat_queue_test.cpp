// The queue of entries' stats: each batch's stats in the order the batches were given,
// whether the host stats them ahead on its own threads or as each batch is taken.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host_calls.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_directory.h"

namespace kelp {

namespace {

// The real calls with the queue every host has unless it stats ahead: each batch through
// statEntries as it is taken, whose threads are noted.
class StatsWhenTakenHost : public RealHostCalls {
public:
    std::unique_ptr<EntryStatQueue> statQueue(int dirFd) override {
        return HostCalls::statQueue(dirFd);
    }
    void statEntries(int dirFd, const std::vector<const char*>& names,
                     std::vector<EntryStat>& stats) override {
        threads.push_back(std::this_thread::get_id());
        RealHostCalls::statEntries(dirFd, names, stats);
    }
    std::vector<std::thread::id> threads;
};

class StatQueueTest : public ::testing::Test {
protected:
    static constexpr int Files = 2000;
    void SetUp() override {
        for (int i = 0; i < Files; ++i)
            test::WriteHostFile(temporary.path() / name(i), std::string(size(i), 'x'));
        dir = ::open(temporary.path().c_str(), O_PATH | O_DIRECTORY);
        ASSERT_GE(dir, 0);
    }
    void TearDown() override { ::close(dir); }
    static std::string name(int i) { return "f" + std::to_string(i); }
    static std::size_t size(int i) { return static_cast<std::size_t>(i % 97); }

    // Gives batches of these sizes over files 0, 1, ... (every fifth name missing), two
    // ahead of the one taken, and checks what each take gives.
    void giveAndTake(EntryStatQueue& queue, const std::vector<std::size_t>& sizes) {
        std::vector<std::string> names;  // kept until the end: the queue holds their text
        for (std::size_t n : sizes)
            for (std::size_t i = 0; i < n; ++i) {
                const int file = static_cast<int>(names.size());
                names.push_back(file % 5 == 4 ? "missing" + std::to_string(file) : name(file));
            }
        std::size_t given = 0, next = 0;
        auto give = [&](std::size_t batch) {
            std::vector<const char*> text;
            for (std::size_t i = 0; i < sizes[batch]; ++i) text.push_back(names[next++].c_str());
            queue.give(std::move(text));
        };
        std::size_t checked = 0;
        for (std::size_t batch = 0; batch < sizes.size(); ++batch) {
            while (given < sizes.size() && given <= batch + 2) give(given++);
            std::vector<EntryStat> stats;
            queue.take(stats);
            ASSERT_EQ(stats.size(), sizes[batch]) << "batch " << batch;
            for (const EntryStat& e : stats) {
                const int file = static_cast<int>(checked++);
                ASSERT_EQ(e.ok, file % 5 != 4) << names[static_cast<std::size_t>(file)];
                if (e.ok) {
                    EXPECT_TRUE(S_ISREG(e.mode)) << file;
                    EXPECT_EQ(e.size, static_cast<off_t>(size(file))) << file;
                }
            }
        }
    }

    test::TemporaryDirectory temporary{"kelp-stats"};
    int dir = -1;
};

// Reads the directory at `path` into `listing`; 0 or -1.
int ListDirectory(const std::filesystem::path& path, Listing& listing) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int answer = RealHostCalls().listTypes(fd, listing);
    ::close(fd);
    return answer;
}

}  // namespace

TEST(StatsWhileReading, AListingThatAsksHasItsFirstEntriesStatedInItsOwnOrder) {
    // Long names, so that they are handed over in many chunks; a subdirectory among them.
    test::TemporaryDirectory temporary{"kelp-read-stats"};
    constexpr int Files = 3000;
    const auto name = [](int i) { return "a file with a rather long name " + std::to_string(i); };
    for (int i = 0; i < Files; ++i)
        test::WriteHostFile(temporary.path() / name(i),
                            std::string(static_cast<std::size_t>(i % 97), 'x'));
    std::filesystem::create_directory(temporary.path() / "sub");
    for (const std::size_t statFrom : {std::size_t{0}, std::size_t{1}, std::size_t{700},
                                       std::size_t{Files + 1}, std::size_t{Files + 2}}) {
        SCOPED_TRACE(statFrom);
        Listing listing(statFrom);
        ASSERT_EQ(ListDirectory(temporary.path(), listing), 0);
        ASSERT_EQ(listing.size(), static_cast<std::size_t>(Files + 1));
        std::unique_ptr<ListingStats> stats = listing.takeStats();
        // None asked for, or no processor beside the reader's to take them.
        if (statFrom > listing.size() || UsableProcessors() < 2) {
            EXPECT_EQ(stats, nullptr);
            continue;
        }
        ASSERT_NE(stats, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // time to take them all
        const std::size_t taken = stats->stop();
        ASSERT_EQ(taken, listing.size());
        for (std::size_t k = 0; k < taken; ++k) {
            const std::string entry(listing.name(k));
            const ListedStat& e = stats->at(k);
            // A directory's stat is not kept: its identity is wanted.
            if (entry == "sub") {
                EXPECT_FALSE(e.kept());
                continue;
            }
            ASSERT_TRUE(e.kept()) << entry;
            const int i = std::stoi(entry.substr(entry.rfind(' ') + 1));
            ASSERT_TRUE(S_ISREG(e.entry().mode)) << entry;
            ASSERT_EQ(e.entry().size, i % 97) << entry;
        }
        EXPECT_EQ(stats->stop(), taken);  // stopped once, the same stats after
    }
    // Stats let go while they are still being taken, or never stopped: each ends its thread.
    for (int round = 0; round < 20; ++round) {
        Listing listing(1);
        ASSERT_EQ(ListDirectory(temporary.path(), listing), 0);
        const std::unique_ptr<ListingStats> stats = listing.takeStats();
        if (stats && round % 2 == 0) {
            EXPECT_LE(stats->stop(), listing.size());
        }
    }
}

TEST(ListedStat, KeepsWhatAFileListingShowsAndNothingItCannotStandFor) {
    constexpr off_t Largest = (off_t{1} << 48) - 1;
    struct Case {
        EntryStat stat;
        bool kept;
    } cases[] = {
        {{S_IFREG | 0644, true, 12345, 1700000000, 8, 99}, true},
        {{S_IFREG | 0444, true, Largest, -86400, 8, 99}, true},  // before 1970, too
        {{S_IFLNK | 0777, true, 7, 0, 8, 99}, true},
        {{S_IFREG | 0644, true, Largest + 1, 0, 8, 99}, false},
        {{S_IFDIR | 0755, true, 4096, 0, 8, 99}, false},
        {{}, false},  // not stat'ed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stat.size);
        const ListedStat listed(c.stat);
        ASSERT_EQ(listed.kept(), c.kept);
        if (!c.kept) continue;
        const EntryStat e = listed.entry();
        EXPECT_EQ(e.mode, c.stat.mode);
        EXPECT_TRUE(e.ok);
        EXPECT_EQ(e.size, c.stat.size);
        EXPECT_EQ(e.modified, c.stat.modified);
    }
}

TEST_F(StatQueueTest, EachBatchGetsItsOwnStatsInTheOrderGiven) {
    // Batches below and above the size that starts workers, an empty one, one of one.
    const std::vector<std::size_t> sizes = {700, 1, 0, 512, 90, 697};
    RealHostCalls real;
    giveAndTake(*real.statQueue(dir), sizes);
    StatsWhenTakenHost whenTaken;
    giveAndTake(*whenTaken.statQueue(dir), sizes);
    ASSERT_EQ(whenTaken.threads.size(), sizes.size());
    for (const std::thread::id& id : whenTaken.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(StatQueueTest, AQueueLetGoWithBatchesNotTakenEnds) {
    std::vector<std::string> names;
    for (int i = 0; i < Files; ++i) names.push_back(name(i));
    RealHostCalls real;
    for (int round = 0; round < 20; ++round) {
        auto queue = real.statQueue(dir);
        for (int batch = 0; batch < 4; ++batch) {
            std::vector<const char*> text;
            for (int i = batch * 500; i < batch * 500 + 500; ++i)
                text.push_back(names[static_cast<std::size_t>(i)].c_str());
            queue->give(std::move(text));
        }
        if (round % 2 == 1) {
            std::vector<EntryStat> stats;
            queue->take(stats);
            EXPECT_EQ(stats.size(), 500u);
        }
    }  // each queue joins its workers as it goes: a hang or a crash here is the fault
}

}  // namespace kelp
