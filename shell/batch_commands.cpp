// The commands of the batch language: set, shift, call, if and for.
#include <cctype>

#include "shell/batch_syntax.h"
#include "shell/environment.h"
#include "shell/interrupt.h"
#include "shell/shell.h"
#include "shell/texts.h"
#include "shell/words.h"

namespace kelp {

namespace {

// The next blank-separated word of `text` from `at`, which moves past it.
std::string NextWord(const std::string& text, std::size_t& at) {
    const auto first = text.find_first_not_of(Blanks, at);
    if (first == std::string::npos) {
        at = text.size();
        return {};
    }
    at = std::min(text.find_first_of(Blanks, first), text.size());
    return text.substr(first, at - first);
}

// One side of a comparison: up to a blank or "==", a double-quoted stretch kept whole.
std::string ComparedText(const std::string& text, std::size_t& at) {
    at = std::min(text.find_first_not_of(Blanks, at), text.size());
    const std::size_t first = at;
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t' || text.compare(at, 2, "==") == 0)) break;
    }
    return text.substr(first, at - first);
}

// The directory part of a DOS path with its separator ("SUB\", "C:", "").
std::string DirectoryPart(const std::string& path) {
    const auto cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A for command with every %v replaced by `value`.
std::string Substituted(const std::string& command, char variable, const std::string& value) {
    std::string result;
    for (std::size_t i = 0; i < command.size(); ++i) {
        if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == variable) {
            result += value;
            ++i;
        } else {
            result += command[i];
        }
    }
    return result;
}

}  // namespace

void Shell::Set(const std::string& rest) {
    const std::string text = TrimLeadingBlanks(rest);
    if (text.empty()) {
        for (const auto& variable : Variables()) PrintLine(variable);
        return;
    }
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        PrintLine(shelltext::SyntaxError);
        return;
    }
    const std::string_view assignment(text);
    SetVariable(assignment.substr(0, equals), assignment.substr(equals + 1));
}

void Shell::Shift(const std::string&) {
    if (!batches_.empty() && !batches_.back().parameters.empty())
        batches_.back().parameters.erase(batches_.back().parameters.begin());
}

void Shell::Call(const std::string& rest) { RunParsed(Parse(TrimBlanks(rest)), true); }

void Shell::If(const std::string& rest) {
    std::size_t at = 0;
    std::size_t before = 0;
    std::string word = NextWord(rest, at);
    const bool negated = EqualsIgnoreCase(word, "NOT");
    if (negated) {
        before = at;
        word = NextWord(rest, at);
    }
    bool condition = false;
    if (EqualsIgnoreCase(word, "EXIST")) {
        const std::string name = NextWord(rest, at);
        if (name.empty()) {
            PrintLine(shelltext::SyntaxError);
            return;
        }
        condition = Exists(name);
    } else if (EqualsIgnoreCase(word, "ERRORLEVEL")) {
        const std::string number = NextWord(rest, at);
        if (number.empty() || number.size() > 5 ||
            number.find_first_not_of("0123456789") != std::string::npos) {
            PrintLine(shelltext::SyntaxError);
            return;
        }
        condition = errorLevel_ >= std::stoi(number);
    } else {
        at = before;
        const std::string left = ComparedText(rest, at);
        at = std::min(rest.find_first_not_of(Blanks, at), rest.size());
        if (left.empty() || rest.compare(at, 2, "==") != 0) {
            PrintLine(shelltext::SyntaxError);
            return;
        }
        at += 2;
        condition = left == ComparedText(rest, at);
    }
    const std::string command = TrimLeadingBlanks(std::string_view(rest).substr(at));
    if (command.empty()) {
        PrintLine(shelltext::SyntaxError);
        return;
    }
    if (condition != negated) Dispatch(command);
}

bool Shell::Exists(const std::string& dosPath) {
    try {
        return FileExists(dosPath);
    } catch (const DosError&) {
        return false;  // nothing exists on a drive without a disk, as DOS tells it
    }
}

bool Shell::FileExists(const std::string& dosPath) {
    const std::string directory = DirectoryPart(dosPath);
    if (EqualsIgnoreCase(dosPath.substr(directory.size()), "NUL")) {
        // The NUL device is in every directory: DIR\NUL tells that DIR exists.
        std::uint8_t attribute = 0;
        return directory.empty() || (dos_.GetAttributes(directory + ".", attribute) == 0 &&
                                     (attribute & attr::Directory));
    }
    FindState state;
    DirEntry entry;
    for (int code = dos_.FindFirst(dosPath, attr::Hidden, state, entry); code == 0;
         code = dos_.FindNext(state, entry))
        if (!(entry.attribute & (attr::Directory | attr::System))) return true;
    return false;
}

std::vector<Shell::ForValue> Shell::ForValues(const std::string& set) {
    std::vector<ForValue> values;
    for (const auto& item : SplitParameters(set)) {
        if (!HasWildcard(item)) {
            values.push_back({item, item});
            continue;
        }
        const std::string directory = DirectoryPart(item);
        FindState state;
        DirEntry entry;
        for (int code = dos_.FindFirst(item, 0, state, entry); code == 0;
             code = dos_.FindNext(state, entry)) {
            const std::string name = directory + entry.name;
            values.push_back({name, HostNameOf(name)});
        }
    }
    return values;
}

std::string Shell::HostNameOf(const std::string& dosPath) {
    std::string host;
    std::string here;
    if (dos_.HostPath(dosPath, host) != 0) return dosPath;
    // A path from the current directory stays one, in the host's form.
    const bool relative =
        dosPath.find(':') == std::string::npos && dosPath.front() != '\\' && dosPath.front() != '/';
    if (relative && dos_.HostPath(".", here) == 0 && here.size() < host.size() &&
        host.compare(0, here.size(), here) == 0 && (here == "/" || host[here.size()] == '/'))
        return host.substr(here == "/" ? 1 : here.size() + 1);
    return host;
}

void Shell::For(const std::string& rest) {
    // for %v in (set) do command
    const std::string text = TrimLeadingBlanks(rest);
    std::size_t at = 2;
    const bool variable =
        text.size() > 2 && text[0] == '%' && text[1] != '%' && (text[2] == ' ' || text[2] == '\t');
    const bool in = variable && EqualsIgnoreCase(NextWord(text, at), "IN");
    const auto open = text.find_first_not_of(Blanks, at);
    const auto close = text.find(')', at);
    std::size_t after = close == std::string::npos ? text.size() : close + 1;
    const bool set =
        in && open != std::string::npos && text[open] == '(' && close != std::string::npos;
    if (!set || !EqualsIgnoreCase(NextWord(text, after), "DO")) {
        PrintLine(shelltext::SyntaxError);
        return;
    }
    const std::string command = TrimLeadingBlanks(std::string_view(text).substr(after));
    if (command.empty()) {
        PrintLine(shelltext::SyntaxError);
        return;
    }
    const Parsed probe = Parse(command);
    if (probe.kind == Parsed::Kind::BuiltIn && probe.builtIn == &Shell::For) {
        PrintLine(shelltext::ForNested);
        return;
    }
    const bool shown = lineShown_;
    const std::size_t depth = batches_.size();
    // What runs the loop: the running batch file (or the prompt, which any batch file
    // entered would leave).
    const std::uint64_t running = depth > 0 ? batches_.back().entry : entries_;
    for (const auto& value : ForValues(text.substr(open + 1, close - open - 1))) {
        const std::string line = Substituted(command, text[1], value.dos);
        if (shown) EchoLine(line);
        forValue_ = value;
        Dispatch(line);
        forValue_ = {};
        // The batch job has ended or gone on in another batch file (which never comes
        // back), or Ctrl-C stops the loop for the question after the line.
        if (exit_ || batches_.size() < depth ||
            (depth > 0 ? batches_[depth - 1].entry : entries_) != running || InterruptPending())
            return;
    }
}

}  // namespace kelp
