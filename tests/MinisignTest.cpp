/*
 * Tests minisign signature checking, which refuses legacy "Ed" signatures and takes only prehashed
 * "ED" ones, together with key parsing and the list of trusted keys. MinisignSecretKey makes keys
 * and signatures, and VerifyMinisign checks a signature file against a list of public keys. Its
 * result separates a malformed file, an unknown key and a bad signature, and it can return the
 * trusted comment. TrustedPublicKeys adds the key named by an environment variable only when that
 * file is a sound key file owned by the user and not writable by others. The last test checks
 * agreement with the installed minisign program in both directions.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "online/Minisign.h"
#include "online/SignedDownload.h"
#include "online/TrustedKeys.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using Hashing = MinisignSecretKey::Hashing;
using test::TempDir;

// The signature file's four lines.
std::vector<std::string> SignatureLines(const std::string& text) {
    // Text after the last newline is dropped, so a file whose lines all end in '\n' gives exactly
    // its lines.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t feed = text.find('\n'); feed != std::string::npos;
         start = feed + 1, feed = text.find('\n', start)) {
        lines.push_back(text.substr(start, feed - start));
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// One base64 character of a line changed to another valid one.
std::string Flipped(std::string line, size_t at) {
    // Swapping between 'A' and 'B' keeps the line valid base64 while changing the decoded bytes.
    line[at] = line[at] == 'A' ? 'B' : 'A';
    return line;
}

TEST(MinisignTest, APrehashedSignatureVerifiesAndEveryTamperingIsRefused) {
    const MinisignSecretKey key = MinisignSecretKey::Generate();
    const MinisignSecretKey stranger = MinisignSecretKey::Generate();
    // The matching key comes second, so verification has to pick a key by its id and not just try
    // the first one.
    const std::vector<MinisignPublicKey> trusted = {stranger.PublicKey(), key.PublicKey()};
    const std::string data = "firmware image \x00\xFF bytes" + std::string(5000, 'x');
    {
        const std::string good = key.Sign(data, "made by the maker", Hashing::kPrehashed);
        const std::vector<std::string> lines = SignatureLines(good);
        ASSERT_EQ(lines.size(), 4u);
        // Each copy gets one change: the trusted comment, the global signature, the signature
        // line, the untrusted comment, or CR added to every line end.
        std::vector<std::string> comment = lines, global = lines, signature = lines,
                                 untrusted = lines, crlf = lines;
        comment[2] = "trusted comment: made by someone else";
        global[3] = Flipped(global[3], 10);
        signature[1] = Flipped(signature[1], 40);
        untrusted[0] = "untrusted comment: anything may stand here";
        for (std::string& line : crlf) {
            line += "\r";
        }
        struct Case {
            const char* name;
            std::string data;
            std::string signature;
            std::vector<MinisignPublicKey> keys;
            SignatureCheck result;
        } cases[] = {
            {"as signed", data, good, trusted, SignatureCheck::kValid},
            {"untrusted comment changed", data, JoinLines(untrusted), trusted,
             SignatureCheck::kValid},
            {"CRLF line ends", data, JoinLines(crlf), trusted, SignatureCheck::kValid},
            {"one byte of the file changed", data.substr(0, data.size() - 1) + "y", good, trusted,
             SignatureCheck::kBadSignature},
            {"file cut short", data.substr(1), good, trusted, SignatureCheck::kBadSignature},
            {"trusted comment changed", data, JoinLines(comment), trusted,
             SignatureCheck::kBadSignature},
            {"global signature changed", data, JoinLines(global), trusted,
             SignatureCheck::kBadSignature},
            {"signature changed", data, JoinLines(signature), trusted,
             SignatureCheck::kBadSignature},
            {"key not trusted", data, good, {stranger.PublicKey()}, SignatureCheck::kUnknownKey},
            {"no key trusted", data, good, {}, SignatureCheck::kUnknownKey},
            {"empty", data, "", trusted, SignatureCheck::kMalformed},
            {"lines missing", data, lines[0] + "\n" + lines[1] + "\n", trusted,
             SignatureCheck::kMalformed},
            {"not base64", data, JoinLines({lines[0], "!!!!", lines[2], lines[3]}), trusted,
             SignatureCheck::kMalformed},
            {"no trusted comment", data, JoinLines({lines[0], lines[1], lines[3], lines[2]}),
             trusted, SignatureCheck::kMalformed},
        };
        // Expected results: edits covered by neither signature (the untrusted comment, CRLF
        // endings) still verify, and changes to the data, the signature or the trusted comment
        // give kBadSignature. A key id with no trusted key gives kUnknownKey, and broken structure
        // gives kMalformed.
        for (const Case& c : cases) {
            EXPECT_EQ(VerifyMinisign(c.data, c.signature, c.keys), c.result) << c.name;
        }
    }
}

// The older form signs the file itself: a prehashed signature relabelled "Ed" would verify for
// the 64 bytes of the signed file's hash, so only "ED" is accepted, and the trusted comment of
// a valid signature is handed on to be checked.
TEST(MinisignTest, OnlyPrehashedSignaturesAreAccepted) {
    const MinisignSecretKey key = MinisignSecretKey::Generate();
    const std::string data = "#!/bin/sh\necho signed\n";
    std::string comment;
    // The optional out parameter receives the trusted comment of a valid signature.
    EXPECT_EQ(VerifyMinisign(data, key.Sign(data, "c1", Hashing::kPrehashed), {key.PublicKey()},
                             &comment),
              SignatureCheck::kValid);
    EXPECT_EQ(comment, "c1");
    // A correctly made legacy signature is refused as malformed, not as a bad signature.
    EXPECT_EQ(VerifyMinisign(data, key.Sign(data, "c2", Hashing::kLegacy), {key.PublicKey()}),
              SignatureCheck::kMalformed);

    std::vector<std::string> lines = SignatureLines(key.Sign(data, "c3", Hashing::kPrehashed));
    // 74 bytes is the decoded signature line: a 2-byte algorithm tag, an 8-byte key id and a
    // 64-byte signature.
    std::string blob(74, '\0');
    size_t length = 0;
    ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(blob.data()), blob.size(),
                                lines[1].data(), lines[1].size(), nullptr, &length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    // Relabelling the tag to the legacy form while keeping a signature made over the file's hash.
    blob[1] = 'd';  // "ED" relabelled "Ed"
    std::string encoded(sodium_base64_ENCODED_LEN(74, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(),
                      reinterpret_cast<const unsigned char*>(blob.data()), blob.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    lines[1] = encoded.c_str();
    // The hash is the one prehashing signs, so a legacy check over these 64 bytes would otherwise
    // succeed.
    std::string hash(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                       0);
    // With the hash passed as data, the relabelled signature is still refused as malformed because
    // the tag is not accepted.
    EXPECT_EQ(VerifyMinisign(hash, JoinLines(lines), {key.PublicKey()}),
              SignatureCheck::kMalformed);
}

// A signature made with the stranger's key but carrying the trusted key's id is still refused.
TEST(MinisignTest, AKeyIdAloneProvesNothing) {
    const MinisignSecretKey key = MinisignSecretKey::Generate();
    const MinisignSecretKey forger = MinisignSecretKey::Generate();
    std::vector<std::string> lines = SignatureLines(forger.Sign("data", "c"));
    std::string blob(74, '\0');
    size_t length = 0;
    ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(blob.data()), blob.size(),
                                lines[1].data(), lines[1].size(), nullptr, &length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    // The trusted key's id is written over the forger's at offset 2, right after the algorithm
    // tag.
    std::copy(key.PublicKey().keyId.begin(), key.PublicKey().keyId.end(), blob.begin() + 2);
    std::string encoded(sodium_base64_ENCODED_LEN(74, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(),
                      reinterpret_cast<const unsigned char*>(blob.data()), blob.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    lines[1] = encoded.c_str();
    // The id now matches a trusted key, so the check reaches the signature itself and fails with
    // kBadSignature rather than kUnknownKey.
    EXPECT_EQ(VerifyMinisign("data", JoinLines(lines), {key.PublicKey()}),
              SignatureCheck::kBadSignature);
}

TEST(MinisignTest, PublicKeysReadAsLinesOrFilesAndGarbageIsRefused) {
    const MinisignSecretKey key = MinisignSecretKey::Generate();
    const std::string file = MinisignPublicKeyFile(key.PublicKey());
    // Index 1 of a public key file is its base64 key line, so both the whole file and the bare
    // line must parse.
    for (const std::string& text : {file, SignatureLines(file)[1]}) {
        auto parsed = ParseMinisignPublicKey(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(parsed->key, key.PublicKey().key);
        EXPECT_EQ(parsed->keyId, key.PublicKey().keyId);
    }
    // Each of these must fail to parse: empty text, a file with only a comment, a short base64
    // value, plain words, and a line shaped like a signature.
    for (const char* bad : {"", "untrusted comment: only\n", "RWQ=", "not a key at all",
                            // a signature line is no public key
                            "RUQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}) {
        EXPECT_FALSE(ParseMinisignPublicKey(bad).has_value()) << bad;
    }
    // The built-in maker key must itself parse.
    EXPECT_TRUE(ParseMinisignPublicKey(kMakerPublicKey).has_value());
}

TEST(MinisignTest, TheExtraKeyIsTrustedOnlyWhileTheVariableNamesAKeyFile) {
    TempDir dir;
    const MinisignSecretKey key = MinisignSecretKey::Generate();
    test::WriteFileOrFail(dir.File("k.pub"), MinisignPublicKeyFile(key.PublicKey()));
    test::WriteFileOrFail(dir.File("junk.pub"), "untrusted comment: x\nnonsense\n");
    // Whoever may change the file may make the program trust anything: a key file others can
    // write, or one another user owns, is not read.
    test::WriteFileOrFail(dir.File("shared.pub"), MinisignPublicKeyFile(key.PublicKey()));
    ASSERT_EQ(::chmod(dir.File("shared.pub").c_str(), 0666), 0);
    test::WriteFileOrFail(dir.File("group.pub"), MinisignPublicKeyFile(key.PublicKey()));
    ASSERT_EQ(::chmod(dir.File("group.pub").c_str(), 0660), 0);
    test::WriteFileOrFail(dir.File("theirs.pub"), MinisignPublicKeyFile(key.PublicKey()));
    // Only root can give a file to another owner, so without root theirs.pub stays the user's own
    // and is trusted.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chown(dir.File("theirs.pub").c_str(), 65534, 65534), 0);
    }
    // Signed with the extra key, so it verifies only when that key was added to the built-in one.
    const std::string signature = key.Sign("payload", "test");
    struct Case {
        std::optional<std::string> variable;
        size_t keys;
        bool valid;
    } cases[] = {
        {std::nullopt, 1, false},
        {dir.File("k.pub"), 2, true},
        {dir.File("junk.pub"), 1, false},
        {dir.File("missing.pub"), 1, false},
        {dir.Path(), 1, false},  // a folder
        {std::string("/dev/zero"), 1, false},
        {dir.File("shared.pub"), 1, false},
        {dir.File("group.pub"), 1, false},
        {dir.File("theirs.pub"), asRoot ? 1u : 2u, !asRoot},
    };
    // The cases are built first, and the loop runs only in builds that read the variable.
    if (!kExtraTrustedKeyAllowed) {
        GTEST_SKIP() << "built without KX_TRUSTED_KEY_FILE: the variable is never read";
    }
    for (const Case& c : cases) {
        // A nullopt value means the variable is unset, as the failure message's "(unset)" shows.
        test::EnvGuard variable(kExtraTrustedKeyVariable, c.variable);
        std::vector<MinisignPublicKey> keys = TrustedPublicKeys();
        EXPECT_EQ(keys.size(), c.keys) << c.variable.value_or("(unset)");
        EXPECT_EQ(VerifyMinisign("payload", signature, keys) == SignatureCheck::kValid, c.valid);
    }
}

int Shell(const std::string& command) {
    // std::system returns a wait status, and -1 stands for a shell that did not exit normally.
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The maker signs with the minisign program: what it writes verifies here, in both of its
// forms, and what this side signs verifies with minisign.
TEST(MinisignTest, AgreesWithTheMinisignProgram) {
    ASSERT_EQ(Shell("command -v minisign > /dev/null"), 0) << "minisign is not installed";
    TempDir dir;
    const std::string pub = dir.File("maker.pub"), sec = dir.File("maker.key");
    // -W makes a key without a password, so signing below needs no input.
    ASSERT_EQ(Shell("minisign -G -W -p '" + pub + "' -s '" + sec + "' > /dev/null 2>&1"), 0);
    std::string data(70000, '\0');
    // The multiplier gives a varying byte pattern over 70000 bytes.
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 31 + 7);
    }
    test::WriteFileOrFail(dir.File("file.bin"), data);
    auto key = ParseMinisignPublicKey(test::ReadFileOrEmpty(pub));
    ASSERT_TRUE(key.has_value());
    for (const char* legacy : {"", "-l"}) {
        SCOPED_TRACE(*legacy ? "legacy" : "prehashed");
        ASSERT_EQ(Shell("minisign -S " + std::string(legacy) + " -s '" + sec + "' -m '" +
                        dir.File("file.bin") +
                        "' -t 'file:file.bin version:0x00010200' > /dev/null 2>&1"),
                  0);
        // minisign writes the signature beside the file, and each pass of the loop overwrites it.
        const std::string signature = test::ReadFileOrEmpty(dir.File("file.bin.minisig"));
        if (*legacy) {
            // minisign still makes the older form on request; the program takes only "ED".
            EXPECT_EQ(VerifyMinisign(data, signature, {*key}), SignatureCheck::kMalformed);
            continue;
        }
        std::string comment;
        EXPECT_EQ(VerifyMinisign(data, signature, {*key}, &comment), SignatureCheck::kValid)
            << signature;
        // The comment the maker gives with -t names the file and its version.
        EXPECT_TRUE(CommentNamesFile(comment, "file.bin", 0x00010200)) << comment;
        // Appending one byte to the data must break the prehashed signature.
        EXPECT_EQ(VerifyMinisign(data + "!", signature, {*key}), SignatureCheck::kBadSignature);
    }
    const MinisignSecretKey mine = MinisignSecretKey::Generate();
    test::WriteFileOrFail(dir.File("mine.pub"), MinisignPublicKeyFile(mine.PublicKey()));
    // Both forms signed here must satisfy minisign -V, even though VerifyMinisign accepts only the
    // prehashed one.
    for (Hashing hashing : {Hashing::kPrehashed, Hashing::kLegacy}) {
        test::WriteFileOrFail(dir.File("file.bin.minisig"), mine.Sign(data, "ours", hashing));
        EXPECT_EQ(Shell("minisign -V -q -p '" + dir.File("mine.pub") + "' -m '" +
                        dir.File("file.bin") + "'"),
                  0);
    }
}

}  // namespace
}  // namespace kx
