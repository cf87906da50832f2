// Copy File(s) and Move File(s): the destination drive and directory, then each marked
// file of sourcePath copied (and for a move deleted) through CopyOneFile. The copies are
// put in place in batches, with one flush of the file system for each batch, at least
// every half second. A copy that runs longer than half a second shows its progress on the
// row below the status rows, and Esc stops it there: the file being copied leaves nothing
// behind, files done before it are put in place and stay done.
#include <algorithm>

#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"
#include "platform/host_calls.h"

namespace kelp {

namespace layout = copylayout;

namespace {

constexpr std::size_t BlockSize = 16384;      // the host's free memory is always above 20480
constexpr std::size_t ShownDestination = 25;  // "Copying to " shows the path's last characters
constexpr int ProgressRow = 23;               // the free row below the file count
constexpr auto ProgressDelay = std::chrono::milliseconds(500);
constexpr auto ProgressStep = std::chrono::milliseconds(10);
constexpr auto BatchTime = std::chrono::milliseconds(500);  // the longest a copy waits
// Each copy waiting for its batch's flush holds a descriptor: as many wait as the limit of
// open files leaves beside a reserve for the rest of the program, within these bounds.
constexpr std::size_t DescriptorReserve = 128;
constexpr std::size_t FewestWaiting = 16;
constexpr std::size_t MostWaiting = 4096;

// Esc on the progress row: ends the loop over the marked files, not the program's flow.
struct CopyStopped {};

std::size_t WaitingLimit(HostCalls& host) {
    const std::size_t open = host.openFilesLimit();
    return std::clamp(open > DescriptorReserve ? open - DescriptorReserve : 0, FewestWaiting,
                      MostWaiting);
}

// The error that a result code of CopyOneFile raises; 0 for a copy done.
int CopyError(int result) {
    switch (result) {
        case copycode::Copied: return 0;
        case copycode::DestinationRefused:
        case copycode::DiskFull: return errnum::DiskFull;
        case copycode::SourcePathNotFound:
        case copycode::DestinationPathNotFound: return errnum::PathNotFound;
        case copycode::SourceNotFound:
        case copycode::SourceFailed:
        case copycode::DestinationFailed: return errnum::FileNotFound;
        case copycode::SourceIsDirectory:
        case copycode::DestinationNotFound:
        case copycode::DestinationIsDirectory:
        case copycode::DestinationReadOnly: return errnum::BadFileName;
        case copycode::SameFile:
        case copycode::DestinationTaken: return errnum::FileAlreadyExists;
        default:  // a buffer too short: cannot happen with BlockSize
            return errnum::IllegalFunctionCall;
    }
}

}  // namespace

void KelpCopy::CopyMarkedFiles() {
    Selection& s = selection_;
    const int sourceDirectories = directoryStep_.count;
    const int sourceDrive = driveStep_.driveNumber;
    // Back to the source, whether the copy ran or Esc left the destination lists.
    const auto restore = [&] {
        directoryStep_.count = sourceDirectories;
        currentPath_ = destination_.sourcePath;
        driveStep_.driveNumber = sourceDrive;
        ShowFreeSpace(sourceDrive);
    };
    destination_.choosing = true;
    s.panel = Panel::List;
    for (;;) {
        s.titles[1] = copytext::SelectDestinationDrive;
        SelectDrive();
        if (s.Back()) {
            restore();
            return;
        }
        currentPath_ = driveStep_.drives.Text(s.drives.HighlightIndex()) + "\\";
        s.titles[1] = copytext::SelectDestinationDirectory;
        SelectDirectory();
        if (!s.Back()) break;
    }

    const auto now = copyClock_();
    copyRun_ = CopyRun{0, s.files.MarkCount(), now, false, now, now, {}};
    copyState_.batched = true;
    const std::size_t mostWaiting = WaitingLimit(machine_.dos.host());
    // The progress row goes when the copy ends, however it ends.
    const auto clearProgress = [&] {
        if (copyRun_.shown) ClearStatusRows(ProgressRow, ProgressRow);
    };
    try {
        try {
            for (int i = 0; i <= fileStep_.maxIndex; ++i) {
                if (!s.files.IsMarked(i)) continue;
                ++copyRun_.file;
                CopyWithReport(FileName(i));
                if (copyClock_() - copyRun_.batchStarted >= BatchTime ||
                    copyState_.waiting.size() >= mostWaiting)
                    PlaceBatch();
            }
        } catch (const CopyStopped&) {
            // The files before the one stopped are done; the flow shows the list again.
        }
        PlaceBatch();
    } catch (const DosError&) {
        // The files before the one that failed are done, unless they fail too.
        try {
            PlaceBatch();
        } catch (const DosError&) {}
        clearProgress();  // the error's message goes on row 19, with nothing stale below
        throw;
    }
    clearProgress();
    restore();
}

void KelpCopy::CopyWithReport(const std::string& fileName) {
    const bool move = selection_.CurrentFunction() == Function::Move;
    // The status stays for the run; the free space is drawn again as each batch is placed.
    if (copyRun_.file == 1) {
        ShowFreeSpace(driveStep_.driveNumber);
        const std::string& path = currentPath_;
        StatusText(layout::StatusRow, layout::StatusColumn,
                   (move ? copytext::MovingTo : copytext::CopyingTo) +
                       path.substr(path.size() - std::min(path.size(), ShownDestination)));
    }
    copyBuffer_.assign(BlockSize, ' ');
    const std::string source = destination_.sourcePath + fileName;
    const std::string target = currentPath_ + fileName;
    if (source == target) Console::RaiseError(errnum::FileAlreadyExists);

    int result = 0;
    bool renamed = false;
    const std::size_t waiting = copyState_.waiting.size();
    const CopyProgress progress = [this](std::uint64_t done, std::uint64_t total) {
        return CopyProgressed(done, total);
    };
    if (move)
        MoveOneFile(machine_.dos, copyState_, source, target, copyBuffer_, result, renamed,
                    progress);
    else
        CopyOneFile(machine_.dos, copyState_, source, target, copyBuffer_, result, progress);
    copyBuffer_ = std::string();
    if (result == copycode::Cancelled) throw CopyStopped();
    if (const int error = CopyError(result); error != 0) Console::RaiseError(error);
    // The copy is complete, on disk and in place before its source goes.
    if (move && !renamed) {
        if (copyState_.waiting.size() == waiting)  // put in place already
            files_.DeleteFiles(source);
        else
            copyRun_.movedSources.push_back(source);
    }
}

void KelpCopy::PlaceBatch() {
    std::size_t placed = 0;
    const int result = PlaceCopies(machine_.dos, copyState_, placed);
    const std::vector<std::string> moved = std::move(copyRun_.movedSources);
    copyRun_.movedSources.clear();
    copyRun_.batchStarted = copyClock_();
    for (std::size_t i = 0; i < placed && i < moved.size(); ++i) files_.DeleteFiles(moved[i]);
    if (const int error = CopyError(result); error != 0) Console::RaiseError(error);
    ShowFreeSpace(driveStep_.driveNumber);
}

bool KelpCopy::CopyProgressed(std::uint64_t done, std::uint64_t total) {
    const auto now = copyClock_();
    if (now - copyRun_.started < ProgressDelay) return true;
    // Shown and asked for Esc often enough to see and to stop, not at every block.
    if (copyRun_.shown && now - copyRun_.shownAt < ProgressStep) return true;
    copyRun_.shownAt = now;
    const std::uint64_t percent = total == 0 ? 100 : done * 100 / total;
    StatusText(ProgressRow, layout::StatusColumn,
               copytext::ProgressFile + std::to_string(copyRun_.file) + copytext::ProgressOf +
                   std::to_string(copyRun_.files) + "  " + std::to_string(percent) + "%   " +
                   copytext::ProgressStop);
    copyRun_.shown = true;
    machine_.refresh();
    for (std::string key = console_.ReadKey(); !key.empty(); key = console_.ReadKey())
        if (key == keys::Esc) return false;
    return true;
}

}  // namespace kelp
