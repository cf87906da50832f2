// Start-up, the flow from drive to directory to files to the operation, and the one error
// trap, which shows its message and starts the flow again at the source drive list.
#include "filemanager/filemanager_program.h"

#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_texts.h"

namespace kelp {

namespace layout = copylayout;

const std::string& ErrorMessage(int number) {
    if (number >= errnum::DeviceTimeout && number <= errnum::OutOfPaper)
        return copytext::PrinterNotReady;
    switch (number) {
        case errnum::FileNotFound:
            return copytext::FileNotFound;
        case errnum::FileAlreadyExists:
            return copytext::FileAlreadyExists;
        case errnum::DiskFull:
            return copytext::DiskFull;
        case errnum::BadFileName:
            return copytext::BadFileName;
        case errnum::PermissionDenied:
        case errnum::DiskNotReady:
        case errnum::DiskMediaError:
        case errnum::FeatureUnavailable:
            return copytext::DriveNotReady;
        case errnum::PathFileAccessError:
            return copytext::DirectoryNotEmpty;
        case errnum::PathNotFound:
            return copytext::PathNotFound;
        default:
            return copytext::UndefinedError;
    }
}

KelpCopy::KelpCopy(Machine& machine)
    : machine_(machine), console_(machine), files_(machine.dos) {}

void KelpCopy::Run() {
    StartUp();
    for (;;) {
        try {
            if (RunFlow()) return;
        } catch (DosError& error) {
            ErrorHandler(Console::ErrorNumber(error));
        }
    }
}

void KelpCopy::StartUp() {
    console_.StartConsole();
    files_.CloseAllFiles();
    state_ = FileManagerState{};
    state_.listTitles[0] = copytext::SelectFunction;
    state_.fileTable.assign(2, std::string(layout::RecordLength, ' '));
    state_.directoryTable.assign(2, std::string(layout::DirectoryWidth, ' '));
    state_.mousePresent = machine_.mouse.reset();
    DetectDrives();
    state_.lastDrive = 0;
    state_.listTitles[1] = copytext::SelectDrive;
    console_.SetColours(layout::White, layout::Black);
    DrawFrame();
}

bool KelpCopy::RunFlow() {
    FileManagerState& s = state_;
    Step step = Step::SourceDrive;
    for (;;) {
        switch (step) {
            case Step::SourceDrive:
                s.listTitles[1] = copytext::SelectDrive;
                s.activePanel = 1;
                s.destinationMode = false;
                SelectDrive();
                if (s.backFlag) {
                    step = Step::Exit;
                    break;
                }
                s.lastDrive = s.listCursor;
                s.leftDirectory.clear();
                s.currentPath = s.driveNames[static_cast<std::size_t>(s.lastDrive)] + "\\";
                s.listCursor = 0;
                s.topIndex = 0;
                step = Step::Directory;
                break;
            case Step::Directory:
                s.sortKind = SortKind::None;
                s.listTitles[1] = copytext::SelectDirectory;
                SelectDirectory();
                s.topIndex = 0;
                s.fileCursor = 0;
                if (s.backFlag) {
                    step = Step::SourceDrive;
                } else if (s.directoryCount == 0 && s.functionNumber == fn::RemoveDirectory) {
                    GoUpOneLevel();
                    if (s.backFlag) step = Step::SourceDrive;
                } else {
                    step = Step::Files;
                }
                break;
            case Step::Files:
                s.markTable.assign(s.markTable.size(), 0);
                s.markCount = 0;
                if (s.functionNumber <= fn::Print) {
                    SelectFiles();
                    s.fileCursor = s.listCursor;
                }
                if (s.backFlag) {
                    GoUpOneLevel();
                    step = Step::Directory;
                } else {
                    step = Step::Operation;
                }
                break;
            case Step::Operation:
                step = RunOperation();
                break;
            case Step::Exit:
                ExitScreen();
                return true;
        }
    }
}

KelpCopy::Step KelpCopy::RunOperation() {
    switch (state_.functionNumber) {
        case fn::Copy:
        case fn::Move:
            CopyMarkedFiles();
            break;
        case fn::Erase:
            Erase();
            break;
        case fn::Rename:
            Rename();
            break;
        case fn::Display:
            console_.SetColours(layout::White, layout::Black);
            console_.ClearScreen();
            ShowFile();
            DrawFrame();
            break;
        case fn::Print:
            ShowFile();
            break;
        case fn::MakeDirectory:
            return MakeDirectory();
        case fn::RemoveDirectory:
            RemoveDirectory();
            return Step::Directory;
        default:  // the sorts take effect when the list is shown again
            break;
    }
    return Step::Files;
}

void KelpCopy::ErrorHandler(int number) {
    console_.SetColours(layout::BlinkingYellow);
    console_.SetCursor(layout::StatusRow, layout::StatusColumn, 0);
    if (state_.functionNumber == fn::Copy || state_.functionNumber == fn::Move) {
        int result = copycode::CleanUp;
        CopyOneFile(machine_.dos, copyState_, std::string(), std::string(), copyBuffer_, result);
    }
    files_.CloseAllFiles();
    copyBuffer_ = std::string();
    const std::string& message = ErrorMessage(number);
    console_.PrintText(message + std::string(static_cast<std::size_t>(layout::StatusEnd + 1 -
                                                                      layout::StatusColumn) -
                                                 message.size(),
                                             ' '));
    console_.SetColours(layout::White);
    console_.WaitKey();  // only a key ends the wait; the drive list drops the clicks
    state_.destinationMode = false;
}

}  // namespace kelp
