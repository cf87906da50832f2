#include "helpers/list_directory.h"

#include <algorithm>
#include <cstdint>

namespace kelp {

namespace {

constexpr std::size_t RecordLength = 39;
constexpr std::size_t NameWidth = 12;
constexpr std::size_t SizeEnd = 19;  // position of the size's last character
constexpr std::size_t SizeWidth = 8;
constexpr std::size_t DateAt = 22;
constexpr std::size_t TimeAt = 32;

void PutTwoDigits(std::string& record, std::size_t position, unsigned number) {
    record[position] = static_cast<char>('0' + number / 10);
    record[position + 1] = static_cast<char>('0' + number % 10);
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

void WriteListingRecord(std::string& element, const DirEntry& entry, bool directories) {
    // Written in place: a table of many records makes no second string for each.
    std::string& record = element;
    record.assign(directories ? record.size() : std::max(record.size(), RecordLength), ' ');
    record.replace(0, std::min(entry.name.size(), NameWidth), entry.name, 0, NameWidth);
    if (!directories) {
        const unsigned hours = entry.time >> 11;
        const unsigned minutes = (entry.time >> 5) & 0x3F;
        PutTwoDigits(record, TimeAt, hours % 12 == 0 ? 12 : hours % 12);
        record[TimeAt + 2] = ':';
        PutTwoDigits(record, TimeAt + 3, minutes);
        record[TimeAt + 5] = hours < 12 ? 'a' : 'p';
        record[TimeAt + 6] = '\0';

        PutTwoDigits(record, DateAt, (entry.date >> 5) & 0x0F);
        record[DateAt + 2] = '-';
        PutTwoDigits(record, DateAt + 3, entry.date & 0x1F);
        record[DateAt + 5] = '-';
        PutTwoDigits(record, DateAt + 6, ((entry.date >> 9) + 80) % 100);

        const std::string size = SizeText(entry.size);
        record.replace(SizeEnd + 1 - size.size(), size.size(), size);
    }
}

void ListDirectory(Dos& dos, int attribute, std::vector<std::string>& table) {
    if (table.empty()) table.emplace_back();
    const std::string pattern = table[0].substr(0, table[0].find('\0'));
    const bool directories = attribute == attr::Directory;

    std::size_t index = 0;
    // Room for every entry and the end mark at once: grown by doubling, a large table
    // would hold its old copy and half as many spare elements again.
    dos.ForEachEntry(
        pattern, static_cast<std::uint8_t>(attribute),
        [&](std::size_t count) { table.reserve(count + 2); },
        [&](const DirEntry& entry) {
            if ((entry.attribute & ~attr::Archive) == attribute)
                WriteListingRecord(Element(table, ++index), entry, directories);
        });
    std::string& endMark = Element(table, index + 1);
    if (endMark.empty())
        endMark.push_back('\0');
    else
        endMark[0] = '\0';
}

}  // namespace kelp
