#pragma once
// A look at an MP4 or MOV file's sample tables before FFmpeg reads them:
// FFmpeg builds an index entry for every sample a table claims, so a few
// kilobytes claiming millions of samples would take gigabytes. A sample
// takes at least a byte of the file, so no table may claim more samples
// than the file has bytes.

#include <cstdint>
#include <filesystem>

#include "base/Error.h"

namespace glyphmill {

// The most samples any one table of the file claims (stsz, stz2, stts,
// ctts and stsc's samples a chunk, trun in fragments), walking its boxes
// with seeks (an mdat is never read); 0 when it has none.
Result<std::uint64_t> MostSamplesClaimed(const std::filesystem::path& path);

}  // namespace glyphmill
