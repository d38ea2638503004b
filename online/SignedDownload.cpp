/*
 * Decides whether a downloaded file carries the maker's signature for this exact file and version.
 * The ".minisig" beside the URL is fetched with a size cap and the file is read whole.
 * VerifyMinisign checks both against the keys TrustedPublicKeys returns and hands back the
 * signature's trusted comment. CommentNamesFile then requires exactly one "file:" word and one
 * "version:" word, each equal to what SignedFileComment builds from the URL's file name and the
 * offered version.
 */
#include "online/SignedDownload.h"

#include <cstdio>
#include <vector>
#include "online/HttpStream.h"
#include "online/TrustedKeys.h"

#include "platform/AtomicFile.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

// Reads in 4096-byte pieces until Read returns 0. Growing past kMaxSignatureBytes stops at once
// with failure. A stream that ended by failing also fails, even with text already read.
bool FetchSignature(const std::string& url, std::string& text) {
    HttpStream stream;
    if (!stream.Open(url, DefaultHttpTimeouts())) {
        return false;
    }
    text.clear();
    char piece[4096];
    while (size_t got = stream.Read(piece, sizeof piece)) {
        text.append(piece, got);
        if (text.size() > kMaxSignatureBytes) {
            return false;
        }
    }
    return !stream.Failed();
}

// Splits on spaces and tabs only: "file:a  version:0x1" gives two words. A newline stays inside
// the word it touches.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        size_t end = text.find_first_of(" \t", start);
        end = end == std::string_view::npos ? text.size() : end;
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

}  // namespace

std::string SignedFileComment(const std::string& fileName, uint32_t version) {
    char digits[16];
    // Always eight zero-padded lower-case hex digits: version 0x10200 gives "file:Setup.kxu
    // version:0x00010200".
    std::snprintf(digits, sizeof digits, "0x%08x", version);
    return "file:" + fileName + " version:" + digits;
}

bool CommentNamesFile(std::string_view comment, const std::string& fileName, uint32_t version) {
    const std::string expected = SignedFileComment(fileName, version);
    // The expected comment is split at its first space into the "file:" word and the "version:"
    // word it must match.
    const std::string_view wantedFile = std::string_view(expected).substr(0, expected.find(' '));
    const std::string_view wantedVersion =
        std::string_view(expected).substr(expected.find(' ') + 1);
    int files = 0;
    int versions = 0;
    bool match = true;
    // Every "file:" and "version:" word is counted, not just the first. A second one, even an
    // equal one, makes its count 2 and fails. Words of other kinds are ignored.
    for (std::string_view word : Words(comment)) {
        if (word.substr(0, 5) == "file:") {
            ++files;
            match = match && word == wantedFile;
        } else if (word.substr(0, 8) == "version:") {
            ++versions;
            // The hexadecimal digits in either letter case.
            match = match && EqualsNoCase(word, wantedVersion);
        }
    }
    return match && files == 1 && versions == 1;
}

std::string FileNameOfUrl(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    return path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
}

DownloadSignature CheckDownloadSignature(const std::string& url, const std::string& path,
                                         uint32_t version) {
    std::string signature;
    // A signature that cannot be fetched is told apart as kMissing. An unreadable file and every
    // check failure after that give kInvalid.
    if (!FetchSignature(url + kSignatureSuffix, signature)) {
        return DownloadSignature::kMissing;
    }
    std::string data;
    if (!ReadWholeFile(path, data)) {
        return DownloadSignature::kInvalid;
    }
    std::string comment;
    if (VerifyMinisign(data, signature, TrustedPublicKeys(), &comment) != SignatureCheck::kValid) {
        return DownloadSignature::kInvalid;
    }
    // Signed by the maker, but as this file at this version?
    return CommentNamesFile(comment, FileNameOfUrl(url), version) ? DownloadSignature::kValid
                                                                  : DownloadSignature::kInvalid;
}

}  // namespace kx
