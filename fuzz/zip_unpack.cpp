// Zip extraction: any bytes as an archive, unpacked into a fresh folder with a small size limit.
// The directory reader only throws std::runtime_error and gives spans inside the input, with an
// overlap reported only where two spans do share bytes; the unpacker ends in Done or Failed and
// never writes beside its folder.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/WorkerPool.h"
#include "shell/res/BytesUnzip.h"
#include "shell/res/ZipEntrySpans.h"

namespace {

namespace fs = std::filesystem;

void checkSpans(const uint8_t* data, size_t size) {
    std::vector<ZipEntrySpan> spans;
    try {
        spans = readEntrySpans({data, size});
    } catch (const std::runtime_error&) {
        return;
    }
    for (const ZipEntrySpan& span : spans)
        if (span.begin > span.end || span.end > size) __builtin_trap();
    if (auto pair = firstOverlap(spans)) {
        const ZipEntrySpan& a = spans[pair->first];
        const ZipEntrySpan& b = spans[pair->second];
        if (pair->first >= pair->second || a.begin >= b.end || b.begin >= a.end) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::WorkerPool pool(1);
    static const fs::path base =
        fs::temp_directory_path() / ("fuzz_zip_unpack_" + std::to_string(::getpid()));
    BytesUnzip::sizeLimit = {1 << 20, false};
    checkSpans(data, size);

    fs::remove_all(base);
    fs::create_directories(base);
    {
        BytesUnzip job(std::make_shared<const std::vector<uint8_t>>(data, data + size),
                       (base / "out").string() + "/", pool, nullptr);
        job.UnzipResource();  // here, unless the pool took it first
        while (job.unzipState() == BytesUnzip::Running) std::this_thread::yield();
        if (job.unzipState() != BytesUnzip::Done && job.unzipState() != BytesUnzip::Failed) __builtin_trap();
    }
    for (const auto& item : fs::directory_iterator(base))
        if (item.path().filename() != "out") __builtin_trap();
    return 0;
}
