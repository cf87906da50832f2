#include "helpers/list_directory.h"

#include <cstdint>

namespace kelp {

namespace {

constexpr std::size_t RecordLength = 39;
constexpr std::size_t NameWidth = 12;
constexpr std::size_t SizeEnd = 19;  // position of the size's last character
constexpr std::size_t SizeWidth = 8;
constexpr std::size_t DateAt = 22;
constexpr std::size_t TimeAt = 32;

// Writes one character where the element has room for it; an element is never lengthened.
void Put(std::string& element, std::size_t position, char c) {
    if (position < element.size()) element[position] = c;
}

void PutTwoDigits(std::string& element, std::size_t position, unsigned number) {
    Put(element, position, static_cast<char>('0' + number / 10));
    Put(element, position + 1, static_cast<char>('0' + number % 10));
}

// The size as at most 8 characters: bytes, or whole kilobytes with K, megabytes with M
// (and so on) when the bytes need more than 8 digits.
std::string SizeText(std::uint64_t size) {
    std::string text = std::to_string(size);
    for (const char* unit = "KMGTPE"; text.size() > SizeWidth && *unit != '\0'; ++unit) {
        size /= 1024;
        text = std::to_string(size) + *unit;
    }
    return text;
}

}  // namespace

void WriteListingRecord(std::string& element, const DirEntry& entry, bool directories) {
    for (std::size_t i = 0; i < NameWidth; ++i)
        Put(element, i, i < entry.name.size() ? entry.name[i] : ' ');
    if (directories) return;

    const unsigned hours = entry.time >> 11;
    const unsigned minutes = (entry.time >> 5) & 0x3F;
    const unsigned clockHours = hours % 12 == 0 ? 12 : hours % 12;
    PutTwoDigits(element, TimeAt, clockHours);
    Put(element, TimeAt + 2, ':');
    PutTwoDigits(element, TimeAt + 3, minutes);
    Put(element, TimeAt + 5, hours < 12 ? 'a' : 'p');
    Put(element, TimeAt + 6, '\0');

    const unsigned year = ((entry.date >> 9) + 80) % 100;
    PutTwoDigits(element, DateAt, (entry.date >> 5) & 0x0F);
    Put(element, DateAt + 2, '-');
    PutTwoDigits(element, DateAt + 3, entry.date & 0x1F);
    Put(element, DateAt + 5, '-');
    PutTwoDigits(element, DateAt + 6, year);

    const std::string size = SizeText(entry.size);
    for (std::size_t i = 0; i < size.size(); ++i)
        Put(element, SizeEnd + 1 - size.size() + i, size[i]);
}

namespace {

// Element `index`, created as blanks as long as the record before it (39 when there is
// none) when the table is too short.
std::string& Element(std::vector<std::string>& table, std::size_t index) {
    while (table.size() <= index) {
        const std::size_t length = table.size() >= 2 ? table.back().size() : RecordLength;
        table.emplace_back(length, ' ');
    }
    return table[index];
}

}  // namespace

void ListDirectory(Dos& dos, int attribute, std::vector<std::string>& table) {
    if (table.empty()) table.emplace_back();
    const std::string pattern = table[0].substr(0, table[0].find('\0'));
    const bool directories = attribute == attr::Directory;

    FindState search;
    DirEntry entry;
    std::size_t index = 0;
    for (int code = dos.FindFirst(pattern, static_cast<std::uint8_t>(attribute), search, entry,
                                  true);
         code == 0; code = dos.FindNext(search, entry)) {
        if ((entry.attribute & ~attr::Archive) == attribute)
            WriteListingRecord(Element(table, ++index), entry, directories);
    }
    std::string& endMark = Element(table, index + 1);
    if (endMark.empty())
        endMark.push_back('\0');
    else
        endMark[0] = '\0';
}

}  // namespace kelp
