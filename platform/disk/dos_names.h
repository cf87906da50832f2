#pragma once
// 8.3 names: which host names are valid as they stand, the stable aliases of the others,
// and the wildcard match of a search pattern against a name.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_calls.h"

namespace kelp {

// A character a DOS name may hold: letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsShortNameChar(unsigned char c);
// NAME or NAME.EXT with 1-8 and 1-3 such characters.
bool IsValidShortName(std::string_view name);
// A path component that can never name anything: a wildcard or a control character.
bool HasWildcardOrControl(std::string_view name);

// The DOS names of the host names of one directory, given in byte order: valid 8.3 names
// keep their spelling (the first of names that differ only in case), the others get an
// alias made from the host name alone (MYRE~K3Q.TXT: a few characters of the name, `~`,
// a hash of the whole name, the extension), so that no sibling added, removed or renamed
// moves it; only two names whose aliases clash are told apart, by byte order, a case twin
// after every other name (so that a twin added never moves another name's alias).
std::vector<std::string> ShortNames(const std::vector<std::string_view>& sortedHostNames);
// The DOS name of a host name where its directory cannot be listed: the name itself when
// it is a valid 8.3 name, else its alias.
std::string ShortNameAlone(std::string_view hostName);
// The same as ShortNames, with an empty string for each host name that is its own DOS name.
std::vector<std::string> Aliases(const std::vector<std::string_view>& sortedHostNames);

// The names of one directory with their types and DOS names (as ShortNames gives them),
// kept current name by name: a name added or removed changes the DOS names of the others
// only where ShortNames would, and a change that moves none of them (nearly every one) is
// made without working all of them out again.
class NameTable {
public:
    NameTable() = default;
    // The entries of a listing, in any order, each name once.
    explicit NameTable(const Listing& listing);

    std::size_t size() const { return slots_.size() - dead_; }
    // The name at `k` in byte order, its type and its DOS name (the views last until the
    // table changes).
    std::string_view name(std::size_t k) const { return nameOf(slots_[inOrder(k)]); }
    unsigned char type(std::size_t k) const { return slots_[inOrder(k)].type; }
    std::string_view dosName(std::size_t k);
    // The position in byte order of the listing's entry `i` while the table is as made
    // (see sameListing); npos once it has changed.
    std::size_t listedPosition(std::size_t i) const {
        return asMade_ ? listed_[i] : std::string_view::npos;
    }
    // The position in byte order of a host name; npos when there is none.
    std::size_t position(std::string_view hostName) const;
    // The type and the DOS name of a host name, found without putting the names in byte
    // order (which a change just made may need); none when there is no such name.
    std::optional<unsigned char> typeOf(std::string_view hostName) const;
    std::optional<std::string_view> dosNameOf(std::string_view hostName);
    // The host name that a typed name names: its exact spelling, the one name equal to it
    // but for case, then the name whose DOS name it is (ended by a character 0, until the
    // table changes); null when none.
    const char* find(std::string_view typed);

    // Whether the table is as it was made, of these very entries in this order (a directory
    // read again that has not changed lists them so).
    bool sameListing(const Listing& listing) const;

    // A name made (or its type, when it is there already) and a name gone.
    void add(std::string_view hostName, unsigned char type);
    void remove(std::string_view hostName);

private:
    using Text = std::array<char, 12>;  // an upper-case DOS name, NUL-padded
    // A name's characters are in text_ from `at`, each name followed by a character 0:
    // one block for a directory's names, not one for each.
    struct Slot {
        std::uint32_t at = 0;
        std::uint32_t length = 0;
        Text alias{};  // empty when the name is its own DOS name
        unsigned char type = 0;
        bool live = true;
        bool moved = false;  // its alias is not its first: it tried others
    };
    std::string_view nameOf(const Slot& slot) const {
        return {text_.data() + slot.at, slot.length};
    }
    Slot made(std::string_view name, unsigned char type);  // its text put into text_
    // One order of slots: a run in that order and a short one of the slots added since,
    // in the same order, with removed slots left in both until the two are merged. A run
    // of changes costs a search of each and a merge now and then, not a move of the whole.
    struct Index {
        std::vector<std::uint32_t> sorted;
        std::vector<std::uint32_t> added;
    };
    Text dosKey(const Slot& slot) const;
    std::string_view dosNameOfSlot(const Slot& slot) const;
    // The live slots `level` (an id's order against a key) puts level with its key.
    template <typename Level, typename Visit>
    void forLevel(const Index& index, Level level, Visit visit) const;
    std::size_t slotOf(std::string_view hostName) const;  // the live slot of a name, or npos
    // The live slots of names equal to `name` but for case, in byte order.
    std::vector<std::uint32_t> caseGroup(std::string_view name);
    std::size_t holderOf(const Text& key);  // the slot with that DOS name, or npos
    bool before(const Index& index, std::uint32_t a, std::uint32_t b) const;  // its order
    void insertAdded(Index& index, std::uint32_t id);
    // The indexes with what was added merged in and what was removed left out (looked at
    // on every access by position: kept inline for the loops over a whole directory).
    void merge() const {
        if (unmerged_ != 0) mergeChanges();
    }
    void mergeChanges() const;
    void mergeWhenMany();
    std::uint32_t inOrder(std::size_t k) const {  // the slot at `k` in byte order
        merge();
        return byHost_.sorted[k];
    }
    // The indexes a lookup needs, made when first needed.
    void indexUpper();
    void indexDos();
    void makeAliases();
    bool addAlias(std::uint32_t id);
    bool triedByMoved(const Text& key) const;
    void aliasesChanged();
    void compact();

    std::string text_;
    std::vector<Slot> slots_;
    // Merged when a position is asked for: that changes no name, type or DOS name.
    mutable Index byHost_;                  // live slots by name
    mutable Index byUpper_;                 // by upper-case name, then name, once indexed
    mutable Index byDos_;                   // by DOS name, once indexed
    mutable std::size_t unmerged_ = 0;      // changes made since the indexes were merged
    mutable bool removedUnmerged_ = false;  // some of them removals
    bool upperIndexed_ = false;
    bool dosIndexed_ = false;           // only while the aliases are current
    std::vector<std::uint32_t> moved_;  // live moved slots, while the aliases are current
    bool aliasesCurrent_ = false;
    bool asMade_ = false;  // no name made, typed again or gone since
    // While as made: the slot of each entry of the listing, in its order. The slots and
    // their text are in byte order, so that work over all names reads them in a row.
    std::vector<std::uint32_t> listed_;
    std::size_t dead_ = 0;
};

// A search pattern in its 8 + 3 form: `*` fills the rest of its part with `?`.
class NamePattern {
public:
    explicit NamePattern(std::string_view pattern);
    // `?` matches any character and the padding; case does not count.
    bool matches(std::string_view dosName) const;
    // Whether it matches every name (`*.*`, `????????.???`).
    bool matchesAll() const { return matchesAll_; }
    // Whether any alias may match: every alias holds a `~` in its name part.
    bool aliasesMayMatch() const;
    // Whether some alias of a host name may match, knowing its first alias alone: every
    // alias of one name keeps that alias's extension.
    bool mayMatchAlias(std::string_view firstAlias) const;

private:
    // Whether the fields of `name` from position `from` on match the pattern's.
    bool fieldsMatch(std::string_view name, std::size_t from) const;
    std::array<char, 11> fields_{};
    bool matchesAll_ = false;  // every position is `?`
};

// ASCII upper case of a name.
std::string UpperName(std::string_view name);

// The positions 0 .. count - 1 in the byte order of the texts `text` gives for them
// (unsigned bytes, a text before those it begins; equal ones by position). Sorted by the
// bytes that follow what all the texts share, packed in a key of their own, so that a
// large directory's names are seldom looked at where they lie.
std::vector<std::uint32_t> ByteOrder(std::size_t count,
                                     const std::function<std::string_view(std::size_t)>& text);
// The same order as each position beside its key (the second of each pair), for a caller
// that can use it so rather than hold a second array of positions.
using KeyedOrder = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
KeyedOrder KeyedByteOrder(std::size_t count,
                          const std::function<std::string_view(std::size_t)>& text);

}  // namespace kelp
