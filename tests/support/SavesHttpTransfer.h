#pragma once
// A download transfer for the saves view's tests: one URL fetched over HTTP (libcurl, through
// HttpStream) on its own thread into "<destination>.part", renamed to the destination once
// complete, reporting to the download dialog as the transfer of the program does.

#include "online/DownloadTransfer.h"

namespace kx::test {

DownloadTransferFactory SavesHttpTransferFactory();

}  // namespace kx::test
