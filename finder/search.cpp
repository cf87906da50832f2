// kelpfind's search: the walk of the chosen drive, each place with hits shown one hit a
// key, and while the walk reads on, the look for Esc and how far it got.
#include "console/print_at.h"
#include "finder/finder_program.h"
#include "finder/finder_texts.h"
#include "helpers/list_directory.h"

namespace kelp {

using namespace findlayout;

namespace {

constexpr auto ProgressInterval = std::chrono::milliseconds(200);
// How often a running search looks for Esc (and how long it waits for the next directory
// at a time): well within the 50 ms in which Esc must stop it.
constexpr auto KeyInterval = std::chrono::milliseconds(10);

// A status text cut or padded with blanks to the status line's width.
std::string StatusText(std::string text) {
    text.resize(findtext::StatusWidth, ' ');
    return text;
}

}  // namespace

void KelpFind::SearchAndShow(int drive, const std::string& fileName) {
    StartTiming();
    bool found = false;
    bool stopped = false;
    DirectoryWalk walk(machine_.dos, drive, fileName);
    DirEntry hit;
    for (;;) {
        const DirectoryWalk::Step step = walk.Next(KeyInterval);
        if (step == DirectoryWalk::Step::Done) break;
        if (SearchStopped(walk.DirectoriesSearched())) {
            stopped = true;
            break;
        }
        if (step == DirectoryWalk::Step::Waiting || !walk.NextHit(hit)) continue;
        found = true;
        if (!ShowHits(walk, hit)) {
            stopped = true;
            break;
        }
    }
    if (!found && !stopped) {
        ShowStatus(findtext::NoFilesFound, Yellow);
        WaitAndDrain();
    }
    ClearWorkArea();
}

bool KelpFind::ShowHits(DirectoryWalk& walk, DirEntry hit) {
    ShowStatus(findtext::EscToStop, Yellow);
    const std::string path = walk.Path();
    PrintAt(console_, LocationRow, TextColumn, std::string(LocationWidth, ' '));
    const std::size_t from =
        path.size() > LocationPathLength ? path.size() - LocationPathLength : 0;
    PrintAt(console_, LocationRow, TextColumn, findtext::Location + path.substr(from));
    do {
        std::string record(RecordLength, ' ');
        WriteListingRecord(record, hit, false);
        PrintAt(console_, FoundRow, TextColumn, findtext::FoundFile + record);
        if (HitActionOf(WaitAndDrain()) == HitAction::Stop) return false;
    } while (walk.NextHit(hit));
    StartTiming();
    return true;
}

void KelpFind::StartTiming() {
    searchStart_ = searchClock_();
    lastKeyCheck_ = {};  // the first look comes at once
    progressShown_ = false;
}

bool KelpFind::SearchStopped(std::size_t directoriesSearched) {
    const TimePoint now = searchClock_();
    if (now - lastKeyCheck_ < KeyInterval) return false;
    lastKeyCheck_ = now;
    if (now - searchStart_ >= progressAfter_ &&
        (!progressShown_ || now - lastProgress_ >= ProgressInterval)) {
        progressShown_ = true;
        lastProgress_ = now;
        ShowStatus(StatusText(findtext::Searching + std::to_string(directoriesSearched) +
                              findtext::DirectoriesRead),
                   Yellow);
        machine_.refresh();
    }
    // Keys typed while the search runs are used up here; only Esc means something.
    bool esc = false;
    for (std::string key = console_.ReadKey(); !key.empty(); key = console_.ReadKey())
        esc = esc || key == keys::Esc;
    return esc;
}

}  // namespace kelp
