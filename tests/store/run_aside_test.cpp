// SPDX-License-Identifier: GPL-3.0-or-later
// Work handed to a thread of its own is done, and nothing is thrown, even when the system has no
// thread to give.
#include "store/rows/catalogue_order.h"
#include "store/run_aside.h"
#include "support/film_builders.h"

#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <pthread.h>
#endif

#include <memory>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

namespace kadrix {
namespace {

#ifdef __GLIBC__
// While one lives, every new thread asks for a stack larger than any system gives, so starting a
// thread fails as it does in a process that has run out of threads or memory.
class NoThreadsToBeHad {
public:
    NoThreadsToBeHad()
    {
        pthread_getattr_default_np(&m_saved);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, size_t(1) << 46);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~NoThreadsToBeHad()
    {
        pthread_setattr_default_np(&m_saved);
        pthread_attr_destroy(&m_saved);
    }
    NoThreadsToBeHad(const NoThreadsToBeHad&) = delete;
    NoThreadsToBeHad& operator=(const NoThreadsToBeHad&) = delete;

private:
    pthread_attr_t m_saved;
};
// With threads, and without: only glibc lets a test take every thread away (Windows has no such
// default), so elsewhere only the first case runs.
constexpr bool kThreadCases[] = {true, false};
#else
constexpr bool kThreadCases[] = {true};
#endif

TEST(RunAside, DoesTheWorkOnAThreadOfItsOwnOrElseOnTheCallingThread)
{
    for (const bool threads : kThreadCases) {
        SCOPED_TRACE(threads ? "threads to be had" : "no thread to be had");
#ifdef __GLIBC__
        std::unique_ptr<NoThreadsToBeHad> none;
        if (!threads) {
            none = std::make_unique<NoThreadsToBeHad>();
            ASSERT_THROW(std::thread([] {}).join(), std::system_error);
        }
#endif
        std::thread::id ranOn;
        std::future<void> done = RunAside([&ranOn] { ranOn = std::this_thread::get_id(); });
        ASSERT_TRUE(done.valid());
        done.get();
        EXPECT_EQ(ranOn == std::this_thread::get_id(), !threads);
    }
}

#ifdef __GLIBC__
TEST(SortRows, SortsALargeCatalogueWhenNoThreadCanBeStarted)
{
    // Enough rows for the sort keys to be made on two threads where two can be had.
    TCatalogueRows rows;
    for (int i = 0; i < 40000; ++i)
        rows.Append(test::Film(QByteArray::number((i * 7919) % 40000).constData()));
    std::vector<int> expected(size_t(rows.Count()));
    std::iota(expected.begin(), expected.end(), 0);
    std::vector<int> order = expected;
    const QCollator collator = MakeCatalogueCollator();
    SortRows(rows, expected, ColTitle, collator);

    const NoThreadsToBeHad none;
    EXPECT_NO_THROW(SortRows(rows, order, ColTitle, collator));
    EXPECT_EQ(order, expected);
}
#endif

} // namespace
} // namespace kadrix
