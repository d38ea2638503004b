#include "online/SignedDownload.h"

#include "online/HttpStream.h"
#include "online/TrustedKeys.h"
#include "platform/AtomicFile.h"

namespace kx {
namespace {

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

}  // namespace

DownloadSignature CheckDownloadSignature(const std::string& url, const std::string& path) {
    std::string signature;
    if (!FetchSignature(url + kSignatureSuffix, signature)) {
        return DownloadSignature::kMissing;
    }
    std::string data;
    if (!ReadWholeFile(path, data)) {
        return DownloadSignature::kInvalid;
    }
    return VerifyMinisign(data, signature, TrustedPublicKeys()) == SignatureCheck::kValid
               ? DownloadSignature::kValid
               : DownloadSignature::kInvalid;
}

}  // namespace kx
