// A whole-file write after an earlier run of the same process number was cut off and
// left its temporary files behind (a container starts its programs under the same
// numbers every time).
#include <unistd.h>

#include "platform/dos_files.h"
#include "tests/dos/dos_fixture.h"

namespace kelp {
namespace {

TEST_F(DosTest, TemporaryFilesLeftByAnEarlierRunDoNotStopTheWrite) {
    File("menu.lst", "old menu");
    const std::string pid = std::to_string(getpid());
    for (const char* n : {"1", "2", "3"}) File(".kelp-" + pid + "-" + n + ".tmp", "stale");
    auto dos = MakeDos();
    DosFiles files(*dos);
    EXPECT_NO_THROW(files.WriteWholeFile("MENU.LST", "new menu"));
    EXPECT_EQ(ReadHostFile(root / "menu.lst"), "new menu");
    EXPECT_EQ(ReadHostFile(root / (".kelp-" + pid + "-1.tmp")), "stale");
}

}  // namespace
}  // namespace kelp
