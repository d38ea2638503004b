#include "codes/CodeLibrary.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "codes/CheatAdder.h"
#include "platform/LargePages.h"
#include "platform/Win1252.h"

namespace kx {

// Positions of a game's cheats by a hash of what AddCheat's duplicate test compares (name
// ignoring case, code lines byte for byte). It is a cache: AddCheat rebuilds it whenever the
// number of cheats differs from the number it indexed, and every hit is confirmed by the full
// comparison, so it can only speed the test up, never change its answer. Edits that change a
// cheat in place drop it.
struct CheatIndex {
    std::unordered_multimap<uint64_t, uint32_t> positions;
    size_t indexedCount = 0;
};

CheatIndexCache::CheatIndexCache() = default;
CheatIndexCache::CheatIndexCache(const CheatIndexCache&) {}
CheatIndexCache::CheatIndexCache(CheatIndexCache&&) noexcept = default;
CheatIndexCache& CheatIndexCache::operator=(const CheatIndexCache& other) {
    if (this != &other) {
        index.reset();
    }
    return *this;
}
CheatIndexCache& CheatIndexCache::operator=(CheatIndexCache&&) noexcept = default;
CheatIndexCache::~CheatIndexCache() = default;

namespace {

constexpr uint32_t kAppendBit = 0x80000000u;
// Below this many cheats a game is searched directly; the index pays off only above it.
constexpr size_t kIndexThreshold = 64;

uint32_t Le32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// FNV-1a over what the duplicate test compares: the name folded to lower case, then the code
// lines in their stored encoding (lengths included, so that ["ab","c"] and ["a","bc"] differ).
uint64_t DuplicateKey(std::string_view name, std::string_view codeBytes) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (char c : name) {
        mix(LowerChar1252(static_cast<unsigned char>(c)));
    }
    mix(0xFF);
    for (char c : codeBytes) {
        mix(static_cast<unsigned char>(c));
    }
    return hash;
}

}  // namespace

// ---- Code lines

std::string_view CodeLines::iterator::operator*() const {
    return std::string_view(at_ + 4, Le32(at_));
}

CodeLines::iterator& CodeLines::iterator::operator++() {
    at_ += 4 + size_t{Le32(at_)};
    if (--left_ == 0) {
        at_ = nullptr;
    }
    return *this;
}

void AppendEncodedCode(std::string& out, std::string_view code) {
    uint32_t length = static_cast<uint32_t>(code.size());
    char bytes[4] = {static_cast<char>(length), static_cast<char>(length >> 8),
                     static_cast<char>(length >> 16), static_cast<char>(length >> 24)};
    out.append(bytes, 4);
    out.append(code);
}

void EncodeCodes(const std::vector<std::string>& codes, std::string& out) {
    out.clear();
    for (const std::string& code : codes) {
        AppendEncodedCode(out, code);
    }
}

// ---- Views

std::string_view CheatView::Name() const {
    return library_->Text(record_->name);
}

std::string_view CheatView::Notes() const {
    return library_->Text(record_->notes);
}

CodeLines CheatView::Codes() const {
    return CodeLines(record_->codeCount == 0 ? nullptr : library_->At(record_->codesAt),
                     record_->codeCount);
}

std::string_view CheatView::Code(size_t k) const {
    auto it = Codes().begin();
    std::advance(it, static_cast<std::ptrdiff_t>(k));
    return *it;
}

std::string_view CheatView::CodeBytes() const {
    if (record_->codeCount == 0) {
        return {};
    }
    const char* begin = library_->At(record_->codesAt);
    const char* p = begin;
    for (uint32_t k = 0; k < record_->codeCount; ++k) {
        p += 4 + size_t{Le32(p)};
    }
    return std::string_view(begin, static_cast<size_t>(p - begin));
}

Cheat CheatView::ToCheat() const {
    Cheat cheat;
    cheat.name.assign(Name());
    cheat.checked = Checked();
    cheat.flags = Flags();
    cheat.codes.reserve(CodeCount());
    for (std::string_view code : Codes()) {
        cheat.codes.emplace_back(code);
    }
    cheat.notes.assign(Notes());
    return cheat;
}

std::string_view GameView::Name() const {
    return library_->Text(record_->name);
}

CodeGame GameView::ToGame() const {
    CodeGame game;
    game.name.assign(Name());
    game.checkState = CheckState();
    game.cheats.reserve(CheatCount());
    for (size_t j = 0; j < CheatCount(); ++j) {
        game.cheats.push_back(CheatAt(j).ToCheat());
    }
    return game;
}

// ---- Storage

CodeLibrary::~CodeLibrary() = default;

CodeLibrary::CodeLibrary(const std::vector<CodeGame>& games) {
    std::string codes;
    for (const CodeGame& game : games) {
        GameRecord& record = games_.emplace_back();
        record.name = Store(game.name);
        record.checkState = game.checkState;
        record.cheats.reserve(game.cheats.size());
        for (const Cheat& cheat : game.cheats) {
            EncodeCodes(cheat.codes, codes);
            Incoming incoming{cheat.name, cheat.notes, codes,
                              static_cast<uint32_t>(cheat.codes.size()), cheat.flags};
            CheatRecord& stored = record.cheats.emplace_back(StoreCheat(incoming));
            stored.checked = cheat.checked;
        }
    }
}

const char* CodeLibrary::At(uint32_t at) const {
    return (at & kAppendBit) ? append_.data() + (at & ~kAppendBit) : file_->data() + at;
}

std::string_view CodeLibrary::Text(TextRef ref) const {
    if (ref.length == 0) {
        return {};
    }
    return std::string_view(At(ref.at), ref.length);
}

namespace {

// Whether `text` lies wholly inside `bytes`; then its offset there.
bool Inside(std::string_view text, const std::string& bytes, uint32_t& offset) {
    std::less<const char*> less;
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    if (less(text.data(), begin) || less(end, text.data() + text.size())) {
        return false;
    }
    offset = static_cast<uint32_t>(text.data() - begin);
    return true;
}

}  // namespace

TextRef CodeLibrary::Store(std::string_view text) {
    TextRef ref;
    ref.length = static_cast<uint32_t>(text.size());
    if (text.empty()) {
        return ref;
    }
    if (file_ && Inside(text, *file_, ref.at)) {
        return ref;
    }
    if (Inside(text, append_, ref.at)) {
        ref.at |= kAppendBit;
        return ref;
    }
    if (append_.size() + text.size() >= kAppendBit) {
        throw std::length_error("code library text");
    }
    ref.at = static_cast<uint32_t>(append_.size()) | kAppendBit;
    MakeAppendRoom(text.size());
    append_.append(text);
    return ref;
}

void CodeLibrary::MakeAppendRoom(size_t more) {
    if (append_.capacity() - append_.size() >= more) {
        return;
    }
    // Grown by doubling as a string would, but into a buffer advised first: a search that keeps
    // every cheat of a large database gathers tens of megabytes here.
    std::string grown;
    grown.reserve(std::max(append_.capacity() * 2, append_.size() + more));
    AdviseLargePages(grown.data(), grown.capacity());
    grown.append(append_);
    append_.swap(grown);
}

CheatRecord CodeLibrary::StoreCheat(const Incoming& cheat) {
    // Texts the library already holds are only referred to; the others are copied. Those it holds
    // may lie in the append area, which a copy moves, so they are all found before any copy.
    std::string_view texts[3] = {cheat.name, cheat.notes, cheat.codeBytes};
    TextRef refs[3];
    bool held[3] = {};
    for (int i = 0; i < 3; ++i) {
        refs[i].length = static_cast<uint32_t>(texts[i].size());
        if (texts[i].empty()) {
            held[i] = true;
        } else if (file_ && Inside(texts[i], *file_, refs[i].at)) {
            held[i] = true;
        } else if (Inside(texts[i], append_, refs[i].at)) {
            refs[i].at |= kAppendBit;
            held[i] = true;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (!held[i]) {
            refs[i] = Store(texts[i]);
        }
    }
    CheatRecord record;
    record.name = refs[0];
    record.notes = refs[1];
    record.codesAt = cheat.codeCount == 0 ? 0 : refs[2].at;
    record.codeCount = cheat.codeCount;
    record.flags = cheat.flags;
    record.checked = 0;
    return record;
}

size_t CodeLibrary::CheatCount() const {
    size_t count = 0;
    for (const GameRecord& game : games_) {
        count += game.cheats.size();
    }
    return count;
}

std::vector<CodeGame> CodeLibrary::Games() const {
    std::vector<CodeGame> games;
    games.reserve(games_.size());
    for (size_t i = 0; i < games_.size(); ++i) {
        games.push_back(Game(i).ToGame());
    }
    return games;
}

std::string_view CutCodeName(std::string_view name) {
    name = name.substr(0, kMaxCodeNameLength);
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    return name;
}

void CodeLibrary::Clear() {
    games_.clear();
    games_.shrink_to_fit();
    append_.clear();
    append_.shrink_to_fit();
    file_.reset();
}

size_t CodeLibrary::FindGame(std::string_view name) const {
    for (size_t i = 0; i < games_.size(); ++i) {
        if (EqualsNoCase(Text(games_[i].name), name)) {
            return i;
        }
    }
    return games_.size();
}

bool CodeLibrary::IsDuplicate(const CheatRecord& existing, const Incoming& cheat) const {
    if (existing.codeCount != cheat.codeCount || existing.name.length != cheat.name.size()) {
        return false;
    }
    CheatView view(*this, existing);
    return view.CodeBytes() == cheat.codeBytes && EqualsNoCase(view.Name(), cheat.name);
}

AddCheatOutcome CodeLibrary::AddToGame(size_t gameIndex, std::string_view gameName,
                                       const Incoming& cheat) {
    bool newGame = gameIndex >= games_.size();
    if (!newGame) {
        GameRecord& game = games_[gameIndex];
        if (game.cheats.size() >= kIndexThreshold) {
            std::unique_ptr<CheatIndex>& index = game.cache.index;
            if (!index || index->indexedCount != game.cheats.size()) {
                index = std::make_unique<CheatIndex>();
                index->positions.reserve(game.cheats.size() * 2);
                for (size_t i = 0; i < game.cheats.size(); ++i) {
                    CheatView view(*this, game.cheats[i]);
                    index->positions.emplace(DuplicateKey(view.Name(), view.CodeBytes()),
                                             static_cast<uint32_t>(i));
                }
                index->indexedCount = game.cheats.size();
            }
            uint64_t key = DuplicateKey(cheat.name, cheat.codeBytes);
            auto [first, last] = index->positions.equal_range(key);
            for (auto it = first; it != last; ++it) {
                if (IsDuplicate(game.cheats[it->second], cheat)) {
                    return AddCheatOutcome::Skipped;
                }
            }
            game.cheats.push_back(StoreCheat(cheat));
            index->positions.emplace(key, static_cast<uint32_t>(game.cheats.size() - 1));
            index->indexedCount = game.cheats.size();
            return AddCheatOutcome::AddedToGame;
        }
        for (const CheatRecord& existing : game.cheats) {
            if (IsDuplicate(existing, cheat)) {
                return AddCheatOutcome::Skipped;
            }
        }
        game.cheats.push_back(StoreCheat(cheat));
        return AddCheatOutcome::AddedToGame;
    }
    // The game name may lie in the append area too: the cheat's texts are placed first, then the
    // name is looked for again (a copy of it cannot move what is already placed).
    std::string gameCopy;
    std::string_view name = gameName;
    uint32_t unused = 0;
    if (Inside(gameName, append_, unused)) {
        gameCopy.assign(gameName);
        name = gameCopy;
    }
    CheatRecord record = StoreCheat(cheat);
    GameRecord& game = games_.emplace_back();
    game.name = Store(name);
    game.cheats.push_back(record);
    return AddCheatOutcome::AddedNewGame;
}

AddCheatOutcome CodeLibrary::AddEncoded(std::string_view gameName, Incoming cheat) {
    std::string_view game = CutCodeName(gameName);
    cheat.name = CutCodeName(cheat.name);
    if (game.empty() || cheat.name.empty()) {
        return AddCheatOutcome::Rejected;
    }
    return AddToGame(FindGame(game), game, cheat);
}

AddCheatOutcome CodeLibrary::AddCheat(std::string gameName, const Cheat& cheat) {
    std::string codes;
    EncodeCodes(cheat.codes, codes);
    return AddEncoded(gameName, Incoming{cheat.name, cheat.notes, codes,
                                         static_cast<uint32_t>(cheat.codes.size()), cheat.flags});
}

AddCheatOutcome CodeLibrary::AddCheat(std::string_view gameName, const CheatView& cheat) {
    if (&cheat.Library() == this) {
        // Its texts may move while it is added.
        return AddCheat(std::string(gameName), cheat.ToCheat());
    }
    return AddEncoded(gameName, Incoming{cheat.Name(), cheat.Notes(), cheat.CodeBytes(),
                                         static_cast<uint32_t>(cheat.CodeCount()), cheat.Flags()});
}

RemoveCheatOutcome CodeLibrary::RemoveCheat(std::string_view gameName, std::string_view cheatName) {
    size_t gameIndex = FindGame(gameName);
    if (gameIndex == games_.size()) {
        return RemoveCheatOutcome::NoSuchGame;
    }
    GameRecord& game = games_[gameIndex];
    for (size_t i = game.cheats.size(); i-- > 0;) {
        if (!EqualsNoCase(Text(game.cheats[i].name), cheatName)) {
            continue;
        }
        if (game.cheats.size() == 1) {
            EraseGame(gameIndex);
        } else {
            RemoveCheatAt(gameIndex, i);
        }
        return RemoveCheatOutcome::Removed;
    }
    return RemoveCheatOutcome::NoSuchCheat;
}

void CodeLibrary::SortGames() {
    // A stable sort gives exactly the order of repeated bubble passes that swap only when the
    // first name is greater, without their quadratic cost in a large database. Every list
    // selection asks again, and the library has mostly not changed since: a sorted one is only
    // checked.
    auto less = [this](const GameRecord& a, const GameRecord& b) {
        return CompareNoCase(Text(a.name), Text(b.name)) < 0;
    };
    if (!std::is_sorted(games_.begin(), games_.end(), less)) {
        std::stable_sort(games_.begin(), games_.end(), less);
    }
}

void CodeLibrary::ToggleGameChecks(size_t index) {
    if (index >= games_.size()) {
        return;
    }
    GameRecord& game = games_[index];
    bool allChecked = std::all_of(game.cheats.begin(), game.cheats.end(),
                                  [](const CheatRecord& cheat) { return cheat.checked == 1; });
    for (CheatRecord& cheat : game.cheats) {
        cheat.checked = allChecked ? 0 : 1;
    }
    game.checkState = allChecked ? 0 : 1;
}

void CodeLibrary::ToggleAllChecks() {
    bool allChecked = static_cast<size_t>(CountChecked()) == CheatCount();
    for (GameRecord& game : games_) {
        for (CheatRecord& cheat : game.cheats) {
            cheat.checked = allChecked ? 0 : 1;
        }
        game.checkState = allChecked ? 0 : 1;
    }
}

int CodeLibrary::CountChecked() const {
    int count = 0;
    for (const GameRecord& game : games_) {
        for (const CheatRecord& cheat : game.cheats) {
            count += cheat.checked == 1 ? 1 : 0;
        }
    }
    return count;
}

void CodeLibrary::SetCheatChecked(size_t game, size_t cheat, int32_t checked) {
    games_[game].cheats[cheat].checked = checked;
}

void CodeLibrary::SetCheckState(size_t game, int32_t state) {
    games_[game].checkState = state;
}

void CodeLibrary::RenameGame(size_t game, std::string_view name) {
    std::string copy(name);  // it may be this library's own text, which storing can move
    games_[game].name = Store(copy);
}

void CodeLibrary::ReplaceCheat(size_t game, size_t cheat, const Cheat& with) {
    std::string codes;
    EncodeCodes(with.codes, codes);
    CheatRecord record = StoreCheat(Incoming{with.name, with.notes, codes,
                                             static_cast<uint32_t>(with.codes.size()), with.flags});
    record.checked = with.checked;
    games_[game].cheats[cheat] = record;
    games_[game].cache.index.reset();
}

void CodeLibrary::RemoveCheatAt(size_t game, size_t cheat) {
    std::vector<CheatRecord>& cheats = games_[game].cheats;
    cheats.erase(cheats.begin() + static_cast<std::ptrdiff_t>(cheat));
    games_[game].cache.index.reset();
}

void CodeLibrary::EraseGame(size_t game) {
    games_.erase(games_.begin() + static_cast<std::ptrdiff_t>(game));
}

// ---- Copying and deleting checked cheats

namespace {

template <typename Pick>
void CopyCheats(const CodeLibrary& from, CodeLibrary& to, Pick pick) {
    if (&from == &to) {
        // Copying a library into itself must not read games that the additions move.
        CodeLibrary snapshot(from);
        CopyCheats(snapshot, to, pick);
        return;
    }
    CheatAdder adder(to);
    for (size_t g = 0; g < from.GameCount(); ++g) {
        GameView game = from.Game(g);
        for (size_t c = 0; c < game.CheatCount(); ++c) {
            CheatView cheat = game.CheatAt(c);
            if (pick(cheat)) {
                adder.Add(game.Name(), cheat);
            }
        }
    }
}

}  // namespace

void CopyCheckedCheats(const CodeLibrary& from, CodeLibrary& to) {
    CopyCheats(from, to, [](const CheatView& cheat) { return cheat.Checked() == 1; });
}

void CopyAllCheats(const CodeLibrary& from, CodeLibrary& to) {
    CopyCheats(from, to, [](const CheatView&) { return true; });
}

void DeleteCheckedCheats(CodeLibrary& library) {
    // Each ticked cheat is taken out itself, never looked up again by its names: after a
    // case-only rename two games' names fold alike, and a lookup by names would reach the first
    // of them, missing the ticked cheat or taking another one of the same name. A game is
    // removed only when this emptied it; one that held no cheats before was not asked about.
    auto isChecked = [](const CheatRecord& cheat) { return cheat.checked == 1; };
    std::vector<GameRecord>& games = library.games_;
    std::vector<char> emptied(games.size(), 0);
    for (size_t g = 0; g < games.size(); ++g) {
        std::vector<CheatRecord>& cheats = games[g].cheats;
        const size_t before = cheats.size();
        std::erase_if(cheats, isChecked);
        if (cheats.size() != before) {
            games[g].cache.index.reset();
            emptied[g] = cheats.empty() ? 1 : 0;
        }
    }
    size_t kept = 0;
    for (size_t g = 0; g < games.size(); ++g) {
        if (!emptied[g]) {
            if (kept != g) {
                games[kept] = std::move(games[g]);
            }
            ++kept;
        }
    }
    games.erase(games.begin() + static_cast<std::ptrdiff_t>(kept), games.end());
    for (GameRecord& game : games) {
        game.checkState = 0;
    }
}

bool NormalizeCode(std::string& text) {
    std::string copy = ToLower1252(text);
    size_t begin = copy.find_first_not_of(" \n\r\t");
    if (begin == std::string::npos) {
        return false;
    }
    size_t end = copy.find_last_not_of(" \n\r\t");
    copy = copy.substr(begin, end - begin + 1);
    if (copy.size() != 8 || copy.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return false;
    }
    text = std::move(copy);
    return true;
}

}  // namespace kx
