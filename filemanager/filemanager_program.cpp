// Start-up, the flow from drive to directory to files to the operation, and the one error
// trap, which shows its message and starts the flow again at the source drive list.
#include "filemanager/filemanager_program.h"

#include <utility>

#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_texts.h"

namespace kelp {

namespace layout = copylayout;

const std::string& ErrorMessage(int number) {
    // Both ends of the range count, and this test runs first, so a case added below for a number
    // inside it would not be reached.
    if (number >= errnum::DeviceTimeout && number <= errnum::OutOfPaper)
        return copytext::PrinterNotReady;
    switch (number) {
        case errnum::FileNotFound: return copytext::FileNotFound;
        case errnum::FileAlreadyExists: return copytext::FileAlreadyExists;
        case errnum::DiskFull: return copytext::DiskFull;
        case errnum::BadFileName: return copytext::BadFileName;
        case errnum::PermissionDenied:
        case errnum::DiskNotReady:
        case errnum::DiskMediaError:
        case errnum::FeatureUnavailable: return copytext::DriveNotReady;
        case errnum::PathFileAccessError: return copytext::DirectoryNotEmpty;
        case errnum::PathNotFound: return copytext::PathNotFound;
        default: return copytext::UndefinedError;
    }
}

KelpCopy::KelpCopy(Machine& machine, CopyClock copyClock)
    : machine_(machine), console_(machine), files_(machine.dos), copyClock_(std::move(copyClock)) {}

// A DosError unwinds RunFlow, is reported, and the loop calls RunFlow afresh. StartUp is not
// repeated, so the function highlight is not reset by an error. The outer try also encloses
// ErrorHandler, so a BreakPressed thrown while the message waits for its key ends the run as well.
void KelpCopy::Run() {
    StartUp();
    console_.SetBreakCheck(true);
    try {
        for (;;) {
            try {
                if (RunFlow()) return;
            } catch (DosError& error) {
                ErrorHandler(Console::ErrorNumber(error));
            }
        }
    } catch (const BreakPressed&) {
        // Ctrl-C leaves the program at once, from wherever it waited.
        AbandonOperation();
        console_.SetColours(layout::White, layout::Black);
        console_.ClearScreen();
    }
}

void KelpCopy::StartUp() {
    console_.StartConsole();
    files_.CloseAllFiles();
    selection_ = Selection{};
    directoryStep_ = DirectoryStep{};
    fileStep_ = FileStep{};
    destination_ = Destination{};
    currentPath_.clear();
    selection_.titles[0] = copytext::SelectFunction;
    // Two blank entries here and in the directory table, so that elements 0 and 1 exist before the
    // first listing is read.
    fileStep_.table.assign(2, std::string(layout::RecordLength, ' '));
    directoryStep_.table.assign(2, std::string(layout::DirectoryWidth, ' '));
    mousePresent_ = machine_.mouse.reset();
    driveStep_ = DriveStep{};
    driveStep_.drives = DetectDrives(machine_.dos, layout::HighestDriveIndex);
    selection_.titles[1] = copytext::SelectDrive;
    console_.SetColours(layout::White, layout::Black);
    DrawFrame();
}

// `step` is local, so each call begins at the source drive. A break inside the switch leaves only
// the switch, and the loop then runs the step just set. The one return is in Exit, and errors
// leave by exception.
bool KelpCopy::RunFlow() {
    Selection& s = selection_;
    Step step = Step::SourceDrive;
    for (;;) {
        switch (step) {
            case Step::SourceDrive:
                s.titles[1] = copytext::SelectDrive;
                s.panel = Panel::List;
                destination_.choosing = false;
                SelectDrive();
                if (s.Back()) {
                    step = Step::Exit;
                    break;
                }
                driveStep_.lastDrive = s.drives.HighlightIndex();
                // The directory last left belonged to the drive chosen before, so it must not
                // carry over to this one.
                directoryStep_.leftDirectory.clear();
                currentPath_ = driveStep_.drives.Text(driveStep_.lastDrive) + "\\";
                step = Step::Directory;
                break;
            case Step::Directory:
                fileStep_.sortKind = SortKind::None;
                s.titles[1] = copytext::SelectDirectory;
                SelectDirectory();
                s.files.Reset(0);  // a new directory's list starts on its first file
                if (s.Back()) {
                    step = Step::SourceDrive;
                } else if (directoryStep_.count == 0 &&
                           s.CurrentFunction() == Function::RemoveDirectory) {
                    // With no subdirectory to remove, the path goes up and the step stays
                    // Directory, so the list is read again from there. Back() was false on the way
                    // into this branch; if it is true now, GoUpOneLevel set it, and the drive list
                    // follows.
                    GoUpOneLevel();
                    if (s.Back()) step = Step::SourceDrive;
                } else {
                    step = Step::Files;
                }
                break;
            case Step::Files:
                s.files.ClearMarks();
                // Functions 0 to 8 work from the file list; 9 and 10 skip it. For those two Back()
                // is still false from the directory step, so they go straight on to the operation.
                if (s.CurrentFunction() <= Function::Print) SelectFiles();
                if (s.Back()) {
                    GoUpOneLevel();
                    step = Step::Directory;
                } else {
                    step = Step::Operation;
                }
                break;
            case Step::Operation: step = RunOperation(); break;
            case Step::Exit: ExitScreen(); return true;
        }
    }
}

KelpCopy::Step KelpCopy::RunOperation() {
    switch (selection_.CurrentFunction()) {
        case Function::Copy:
        case Function::Move: CopyMarkedFiles(); break;
        case Function::Erase: Erase(); break;
        case Function::Rename: Rename(); break;
        case Function::Display:
            console_.SetColours(layout::White, layout::Black);
            console_.ClearScreen();
            ShowFile();
            DrawFrame();
            break;
        case Function::Print: ShowFile(); break;
        case Function::MakeDirectory: return MakeDirectory();
        case Function::RemoveDirectory: RemoveDirectory(); return Step::Directory;
        case Function::NameSort:
        case Function::ExtensionSort:
        case Function::DateSort:  // the sorts take effect when the list is shown again
            break;
    }
    return Step::Files;
}

void KelpCopy::ErrorHandler(int number) {
    console_.SetColours(layout::BlinkingYellow);
    console_.SetCursor(layout::StatusRow, layout::StatusColumn, 0);
    // Comes before the wait, so that the files are closed while the message stands. The message is
    // printed at the cursor set above, so nothing in between may move it.
    AbandonOperation();
    const std::string& message = ErrorMessage(number);
    // Columns 4 to 37 give 34 places: "Disk Full" has 9 characters and gets 25 blanks, which wipe
    // out the title shown there. The subtraction is unsigned, so a message must not exceed 34
    // characters.
    console_.PrintText(message + std::string(static_cast<std::size_t>(layout::StatusEnd + 1 -
                                                                      layout::StatusColumn) -
                                                 message.size(),
                                             ' '));
    console_.SetColours(layout::White);
    console_.WaitKey();  // only a key ends the wait; the drive list drops the clicks
    destination_.choosing = false;
}

// Both the error trap and Ctrl-C come through here. The test is the highlighted function, not
// whether a copy is running, so the clean-up call must also cope with a copy that never began. It
// goes before CloseAllFiles, while the copy's files may still be open.
void KelpCopy::AbandonOperation() {
    const Function function = selection_.CurrentFunction();
    if (function == Function::Copy || function == Function::Move) {
        int result = copycode::CleanUp;
        CopyOneFile(machine_.dos, copyState_, std::string(), std::string(), copyBuffer_, result);
    }
    files_.CloseAllFiles();
    copyBuffer_ = std::string();
}

}  // namespace kelp
