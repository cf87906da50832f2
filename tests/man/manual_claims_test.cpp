// What the manual pages and the README show of the programs is what the programs do.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "platform/disk/dos_names.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;
using test::Contents;

std::vector<fs::path> Documents() {
    std::vector<fs::path> documents{fs::path(KELP_SOURCE_DIR) / "README.md"};
    for (const auto& e : fs::directory_iterator(fs::path(KELP_SOURCE_DIR) / "man"))
        if (e.path().extension() == ".1") documents.push_back(e.path());
    return documents;
}

// Every alias a document shows stands beside its host name and is the one the disk layer
// makes of it.
TEST(ManualClaims, AnAliasShownIsTheOneMadeOfTheHostNameBesideIt) {
    const std::map<std::string, std::string> hostNames{{"MYRE~7TH.TXT", "my report 2026.txt"}};
    const std::regex alias(R"([A-Z0-9_]{1,7}~[0-9A-Z]{1,6}(\.[A-Z0-9]{1,3})?)");
    for (const fs::path& document : Documents()) {
        const std::string text = Contents(document);
        for (std::sregex_iterator it(text.begin(), text.end(), alias), end; it != end; ++it) {
            const std::string shown = it->str();
            SCOPED_TRACE(document.filename().string() + ": " + shown);
            const auto host = hostNames.find(shown);
            ASSERT_NE(host, hostNames.end()) << "an alias without its host name in this test";
            EXPECT_NE(text.find(host->second), std::string::npos);
            EXPECT_EQ(ShortNameAlone(host->second), shown);
        }
    }
}

// kelpshell(1): a redirected echo writes an LF line end, and `call X.BAT > F` redirects the
// called file's output, its echoed lines included (both unlike DOS).
TEST(ManualClaims, KelpshellRedirectionsAsItsManualSays) {
    const test::TemporaryDirectory drive("kelp-claims");
    const std::string dir = drive.path().string();
    test::WriteHostFile(drive.path() / "X.BAT", "echo inner\r\n");
    const std::pair<std::string, std::string> cases[] = {
        {"echo hi > F.TXT", "hi\n"},
        {"call X.BAT > F.TXT", "\nC:\\>echo inner\ninner\n"},  // the blank line echo on gives
    };
    for (const auto& [line, written] : cases) {
        const auto run = test::RunCommand(
            {"env", "-C", dir, "KELP_DRIVES=C=" + dir, KELP_BIN_DIR "/kelpshell", "/c", line});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(Contents(drive.path() / "F.TXT"), written) << line;
    }
}

}  // namespace
}  // namespace kelp
