// The line's store against a real PostgreSQL server of the test's own: its
// tables created once and named when missing, a URL's password refused,
// serials and places reserved in transactions, a record taken once.
#include "store/store.h"
#include "store/store_url.h"
#include "support/pg_server.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using gang::store::TStore;

class Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(Server.Start(error)) << error;
    }
    // A store connected and initialised.
    void Open(TStore& store)
    {
        std::string error;
        int found = -1;
        ASSERT_TRUE(store.Connect(Server.Url(), error)) << error;
        ASSERT_TRUE(store.Init(found, error)) << error;
    }
    gang::test::TPg_Server Server;
};

// A run's record as the station writes it: sockets passed or failed, with
// their serials.
QJsonObject Record(const std::string& run_id, const std::vector<std::pair<bool, int>>& sockets,
                   const std::string& pool = "", const std::string& failed = "skip")
{
    QJsonArray list;
    int k = 1;
    for (const auto& [passed, serial] : sockets)
        list.append(QJsonObject{{"socket", k++},
                                {"passed", passed},
                                {"kind", passed ? "passed" : "not_verified"},
                                {"serial", serial}});
    QJsonObject record{{"run_id", QString::fromStdString(run_id)},
                       {"station", "pc1:0378"},
                       {"lot", "L7"},
                       {"sequence", 1},
                       {"start", "2026-12-09T08:00:00.000Z"},
                       {"end", "2026-12-09T08:00:01.000Z"},
                       {"type", "27C64"},
                       {"stopped", false},
                       {"sockets", list}};
    if (!pool.empty())
        record["serial"] = QJsonObject{{"pool", QString::fromStdString(pool)},
                                       {"failed", QString::fromStdString(failed)}};
    return record;
}

TEST_F(Store, InitCreatesTheTablesOnceAndAStoreWithoutThemIsNamed)
{
    TStore store;
    std::string error;
    ASSERT_TRUE(store.Connect(Server.Url(), error)) << error;
    EXPECT_FALSE(store.Check_Schema(error));
    EXPECT_NE(error.find("not initialised: run `gang-adapter-cli store init"), std::string::npos)
        << error;
    int found = -1;
    ASSERT_TRUE(store.Init(found, error)) << error;
    EXPECT_EQ(found, 0);
    ASSERT_TRUE(store.Init(found, error)) << error;
    EXPECT_EQ(found, gang::store::Schema_Version);
    EXPECT_TRUE(store.Check_Schema(error)) << error;
    std::string out;
    ASSERT_TRUE(Server.Psql("SELECT version FROM gang_schema", out, error)) << error;
    EXPECT_EQ(out, std::to_string(gang::store::Schema_Version) + "\n");
}

TEST_F(Store, APasswordInTheUrlIsRefusedUnsaid)
{
    gang::store::TStore_Url url;
    std::string error;
    for (const char* text : {"postgresql://gang:s3cret@db.example/line",
                             "postgresql://gang@db.example/line?password=s3cret"}) {
        EXPECT_FALSE(gang::store::Parse_Store_Url(text, url, error));
        EXPECT_NE(error.find("~/.pgpass"), std::string::npos) << error;
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
    ASSERT_TRUE(
        gang::store::Parse_Store_Url("postgresql://gang@/line?host=/run/postgresql", url, error))
        << error;
    EXPECT_EQ(url.Host, "/run/postgresql");
    EXPECT_EQ(url.User, "gang");
    EXPECT_EQ(url.Database, "line");
}

// Places: fewer than the gang when the lot runs short; a failed chip's
// place back when its record is taken, and a record taken once.
TEST_F(Store, ALotsPlacesAreCountedOnceWhateverIsDeliveredTwice)
{
    TStore store;
    Open(store);
    std::string error;
    ASSERT_TRUE(store.Open_Lot("L7", 7, error)) << error;
    EXPECT_FALSE(store.Open_Lot("L7", 8, error));
    EXPECT_NE(error.find("quantity of 7, not 8"), std::string::npos) << error;
    gang::store::TRun_Request request{"run-1", "pc1:0378", 5, "L7", 7, "P", 1000, 1};
    gang::store::TRun_Grant first;
    ASSERT_TRUE(store.Reserve_Run(request, first, error)) << error;
    EXPECT_EQ(first.Chips, 5);
    EXPECT_EQ(first.Serials, (std::vector<uint64_t>{1000, 1001, 1002, 1003, 1004}));
    request.Run_Id = "run-2";
    gang::store::TRun_Grant second;
    ASSERT_TRUE(store.Reserve_Run(request, second, error)) << error;
    EXPECT_EQ(second.Chips, 2);
    EXPECT_EQ(second.Serials, (std::vector<uint64_t>{1005, 1006}));

    bool inserted = false;
    const QJsonObject record =
        Record("run-1", {{true, 1000}, {false, 1001}, {true, 1002}, {true, 1003}, {true, 1004}});
    ASSERT_TRUE(store.Deliver(record, inserted, error)) << error;
    EXPECT_TRUE(inserted);
    ASSERT_TRUE(store.Deliver(record, inserted, error)) << error;
    EXPECT_FALSE(inserted) << "the run id decides";
    gang::store::TLot_State lot;
    bool known = false;
    ASSERT_TRUE(store.Lot("L7", lot, known, error)) << error;
    EXPECT_TRUE(known);
    EXPECT_EQ(lot.Passed, 4);
    EXPECT_EQ(lot.Held, 2);
    EXPECT_EQ(lot.Left(), 1);
}

// A failed chip's serial handed back with reuse goes to one run only, even
// with many asking at once.
TEST_F(Store, AReusedSerialIsClaimedByOneRunOnly)
{
    TStore store;
    Open(store);
    std::string error;
    gang::store::TRun_Grant grant;
    ASSERT_TRUE(store.Reserve_Run({"run-0", "pc1:0378", 2, "L7", 0, "P", 1, 1}, grant, error))
        << error;
    bool inserted = false;
    ASSERT_TRUE(
        store.Deliver(Record("run-0", {{false, 1}, {false, 2}}, "P", "reuse"), inserted, error))
        << error;
    constexpr int Stations = 8;
    std::vector<std::vector<uint64_t>> got(Stations);
    std::vector<std::thread> threads;
    for (int k = 0; k < Stations; ++k)
        threads.emplace_back([&, k] {
            TStore own;
            std::string own_error;
            gang::store::TRun_Grant own_grant;
            if (own.Connect(Server.Url(), own_error) &&
                own.Reserve_Run({"run-" + std::to_string(k + 1), "pc" + std::to_string(k), 1, "L7",
                                 0, "P", 1, 1},
                                own_grant, own_error))
                got[static_cast<std::size_t>(k)] = own_grant.Serials;
        });
    for (std::thread& thread : threads)
        thread.join();
    std::multiset<uint64_t> all;
    for (const auto& serials : got) {
        ASSERT_EQ(serials.size(), 1u);
        all.insert(serials.front());
    }
    EXPECT_EQ(all.count(1), 1u);
    EXPECT_EQ(all.count(2), 1u);
    EXPECT_EQ(std::set<uint64_t>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(*all.rbegin(), 8u) << "serials 3 to 8 new from the pool";
}

} // namespace
