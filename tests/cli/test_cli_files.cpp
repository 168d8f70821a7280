// glyphmill-cli with the files people hand it, run as the real program:
// standard input and output, devices, pipes, odd names, replaced files,
// clashing outputs, damaged pictures and interrupts.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "ScreenPrinter.h"
#include "Shell.h"
#include "TestFiles.h"

namespace glyphmill {
namespace {

using testing::Q;
using testing::ReadAll;
using testing::ReadText;
using testing::ScratchFolder;
using testing::Shell;
using testing::ShellRun;

const std::string kSample = GLYPHMILL_SAMPLE;
const std::string kData = GLYPHMILL_TEST_DATA;

TEST(CliFiles, StandardInputFifosAndOddNamesAreReadOnce) {
  ScratchFolder folder;
  const std::string gif = kData + "/transparent.gif";
  ASSERT_EQ(Shell(folder, "$CLI " + Q(gif) + " --prg " + Q(folder / "file.prg")).status, 0);
  const auto expected = ReadAll(folder / "file.prg");
  ASSERT_EQ(expected.size(), 2026u);

  // Through a pipe as "-" and as /dev/stdin: the header (with the transparent
  // colour) and the pixels come from the one read.
  ASSERT_EQ(Shell(folder, "cat " + Q(gif) + " | $CLI - --prg " + Q(folder / "a.prg")).status, 0);
  EXPECT_EQ(ReadAll(folder / "a.prg"), expected);
  ASSERT_EQ(
      Shell(folder, "cat " + Q(gif) + " | $CLI /dev/stdin --prg " + Q(folder / "b.prg")).status, 0);
  EXPECT_EQ(ReadAll(folder / "b.prg"), expected);
  // Through a FIFO, which can be read only once.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(Shell(folder, "(cat " + Q(gif) + " > " + Q(folder / "fifo") + " &); $CLI " +
                              Q(folder / "fifo") + " --prg " + Q(folder / "c.prg"))
                .status,
            0);
  EXPECT_EQ(ReadAll(folder / "c.prg"), expected);

  // A name that is not valid UTF-8 is passed through as its bytes.
  const std::filesystem::path odd = folder / "pic-\xff\xfe.gif";
  std::filesystem::copy_file(gif, odd);
  const ShellRun run = Shell(folder, "$CLI " + Q(odd) + " --prg " + Q(folder / "d.prg"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadAll(folder / "d.prg"), expected);
}

TEST(CliFiles, StandardOutputDevicesAndReplacedFiles) {
  ScratchFolder folder;
  ASSERT_EQ(Shell(folder, "$CLI " + Q(kSample) + " --prg " + Q(folder / "file.prg")).status, 0);
  const auto expected = ReadAll(folder / "file.prg");

  for (const char* target : {"-", "/dev/stdout"}) {
    const ShellRun run = Shell(folder, "$CLI " + Q(kSample) + " --prg " + target);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected) << target;
  }
  EXPECT_EQ(Shell(folder, "$CLI " + Q(kSample) + " --prg /dev/null --bmp /dev/null").status, 2)
      << "two outputs naming one device";
  EXPECT_EQ(Shell(folder, "$CLI " + Q(kSample) + " --prg /dev/null").status, 0);
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));

  // A file of mode 600 behind a symbolic link stays a file of mode 600 behind
  // the link.
  std::ofstream(folder / "mine.prg") << "old";
  ::chmod((folder / "mine.prg").c_str(), 0600);
  std::filesystem::create_symlink("mine.prg", folder / "link.prg");
  ASSERT_EQ(Shell(folder, "$CLI " + Q(kSample) + " --prg " + Q(folder / "link.prg")).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.prg"));
  EXPECT_EQ(ReadAll(folder / "mine.prg"), expected);
  struct stat mine {};
  ::stat((folder / "mine.prg").c_str(), &mine);
  EXPECT_EQ(mine.st_mode & 07777, 0600u);

  // A write-protected file is refused, for an ordinary user.
  if (::geteuid() != 0) {
    std::ofstream(folder / "locked.prg") << "old";
    ::chmod((folder / "locked.prg").c_str(), 0444);
    const ShellRun refused =
        Shell(folder, "$CLI " + Q(kSample) + " --prg " + Q(folder / "locked.prg"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("write-protected"), std::string::npos) << refused.err;
  }
}

TEST(CliFiles, OutputsNamingOneFileOrTheInputAreUsageErrors) {
  ScratchFolder folder;
  std::filesystem::copy_file(kSample, folder / "in.png");
  std::ofstream(folder / "x") << "old";
  std::filesystem::create_symlink("x", folder / "to-x");
  const std::string in = Q(folder / "in.png");
  const std::string cases[] = {
      "--prg " + Q(folder / "out") + " --bmp " + Q(folder / "out"),
      "--prg " + Q(folder / "out") + " --bmp " + Q(folder / "." / "out"),
      "--prg " + Q(folder / "x") + " --export " + Q(folder / "to-x"),
      "--prg - --bmp -",
      "--prg " + in,
      "--work-bmp " + Q(folder / ".." / folder.Path().filename() / "in.png"),
      // A dangling link and the file it would make.
      "--prg " + Q(folder / "dangling") + " --bmp " + Q(folder / "made"),
      "--prg " + Q(folder / "dangling") + " --bmp " + Q(folder / "chain"),
      // Standard output appended to the picture being read.
      "--prg - >> " + in,
      "--prg " + Q(folder / "out") + " --json >> " + in,
  };
  std::filesystem::create_symlink("made", folder / "dangling");
  std::filesystem::create_symlink("dangling", folder / "chain");
  for (const std::string& outputs : cases) {
    const ShellRun run = Shell(folder, "$CLI " + in + " " + outputs);
    EXPECT_EQ(run.status, 2) << outputs << "\n" << run.err;
    EXPECT_NE(run.err.find("name"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "out"));
  EXPECT_FALSE(std::filesystem::exists(folder / "made"));
  EXPECT_EQ(ReadAll(folder / "x"), std::vector<std::uint8_t>({'o', 'l', 'd'}));
  EXPECT_EQ(ReadAll(folder / "in.png"), ReadAll(kSample));
}

// What standard output takes must get there: a full disk is a failure.
TEST(CliFiles, StandardOutputThatCannotBeWrittenIsAFailure) {
  ScratchFolder folder;
  const std::vector<std::string> commands = {
      "--help", "--version", Q(kSample) + " --prg " + Q(folder / "a.prg") + " --json",
      Q(kSample) + " --prg -"};
  for (const std::string& arguments : commands) {
    const ShellRun run = Shell(folder, "$CLI " + arguments + " > /dev/full");
    EXPECT_EQ(run.status, 1) << arguments << "\n" << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Shell(folder, "$CLI --help > /dev/null").status, 0);
}

// A name whose bytes are not UTF-8 is in the report only as its bytes in
// hex, from which the file can be found: never as a name with U+FFFD in it,
// which no file has.
TEST(CliFiles, TheReportKeepsTheBytesOfNamesThatAreNotUtf8) {
  ScratchFolder folder;
  const std::filesystem::path odd = folder / "pic-\xff.png";
  std::filesystem::copy_file(kSample, odd);
  const std::filesystem::path out = folder / "out-\xfe.prg";
  const ShellRun run = Shell(folder, "$CLI " + Q(odd) + " --prg " + Q(out) + " --json");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string report(run.out.begin(), run.out.end());
  const auto hex = [](const std::string& bytes) {
    std::string text;
    for (const unsigned char c : bytes) {
      constexpr char kDigits[] = "0123456789abcdef";
      text += kDigits[c >> 4];
      text += kDigits[c & 15];
    }
    return text;
  };
  EXPECT_NE(report.find("\"input_hex\": \"" + hex(odd.string()) + "\""), std::string::npos)
      << report;
  EXPECT_NE(report.find("\"" + hex(out.string()) + "\""), std::string::npos) << report;
  EXPECT_EQ(report.find("\xef\xbf\xbd"), std::string::npos) << report;  // no U+FFFD
  EXPECT_EQ(report.find("\"input\":"), std::string::npos) << report;
  EXPECT_NE(report.find("\"files\": [\n                null\n            ]"), std::string::npos)
      << report;
  // Plain names have no hex field.
  const ShellRun plain =
      Shell(folder, "$CLI " + Q(kSample) + " --prg " + Q(folder / "a.prg") + " --json");
  EXPECT_EQ(std::string(plain.out.begin(), plain.out.end()).find("_hex"), std::string::npos);
}

// What a decoding library says comes in the program's one-line form: a
// libtiff warning about a tag it does not know becomes one warning line.
TEST(CliFiles, LibraryMessagesComeAsOneLineOfTheProgram) {
  ScratchFolder folder;
  // A 4 x 4 red TIFF with a private tag (65000) libtiff does not know.
  std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8 + 48, 0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    tiff.insert(tiff.end(), {255, 0, 0});
  }
  const auto entry = [&tiff](int tag, int type, std::uint32_t value) {
    tiff.insert(tiff.end(), {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                             static_cast<std::uint8_t>(type), 0, 1, 0, 0, 0});
    for (int shift = 0; shift < 32; shift += 8) {
      tiff.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  };
  tiff.insert(tiff.end(), {11, 0});
  entry(256, 3, 4);
  entry(257, 3, 4);
  entry(258, 3, 8);
  entry(259, 3, 1);
  entry(262, 3, 2);
  entry(273, 4, 8);
  entry(277, 3, 3);
  entry(278, 3, 4);
  entry(279, 4, 48);
  entry(284, 3, 1);
  entry(65000, 4, 1234);
  tiff.insert(tiff.end(), {0, 0, 0, 0});
  std::ofstream(folder / "tagged.tif", std::ios::binary)
      .write(reinterpret_cast<const char*>(tiff.data()), static_cast<std::streamsize>(tiff.size()));
  const ShellRun run =
      Shell(folder, "$CLI " + Q(folder / "tagged.tif") + " --prg " + Q(folder / "a.prg"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "warning: " + (folder / "tagged.tif").string() +
                ": TIFFReadDirectory: Unknown field with tag 65000 (0xfde8) encountered\n");
}

TEST(CliFiles, RefusedPicturesSayWhyOnTheCommandLine) {
  ScratchFolder folder;
  // Half a JPEG.
  std::vector<std::uint8_t> jpeg = ReadAll(kData + "/quadrants.jpg");
  jpeg.resize(jpeg.size() / 2);
  std::ofstream(folder / "half.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  std::ofstream(folder / "notes.gif") << "shopping list";
  // An animated WebP of two 16 x 16 frames whose canvas (its VP8X chunk)
  // claims 16383 x 16383.
  ASSERT_EQ(Shell(folder, "convert -size 16x16 xc:red xc:blue " + Q(folder / "canvas.webp")).status,
            0);
  std::vector<std::uint8_t> canvas = ReadAll(folder / "canvas.webp");
  ASSERT_EQ(std::string(canvas.begin() + 12, canvas.begin() + 16), "VP8X");
  for (const std::size_t at : {24u, 27u}) {
    canvas[at] = 0xFE;  // 16382 + 1
    canvas[at + 1] = 0x3F;
    canvas[at + 2] = 0;
  }
  std::ofstream(folder / "canvas.webp", std::ios::binary)
      .write(reinterpret_cast<const char*>(canvas.data()),
             static_cast<std::streamsize>(canvas.size()));
  struct Case {
    std::string input;
    const char* says;
  };
  const Case cases[] = {
      {(folder / "missing.png").string(), "cannot open: No such file or directory"},
      {(folder / "notes.gif").string(), "not a picture"},
      {(folder / "half.jpg").string(), "damaged or truncated"},
      {kData + "/bad/absurd-size.png", "too large: 60000 x 60000 pixels"},
      {(folder / "canvas.webp").string(), "too large: 16383 x 16383 pixels"},
  };
  for (const Case& c : cases) {
    const ShellRun run = Shell(folder, "$CLI " + Q(c.input) + " --prg " + Q(folder / "out.prg"));
    EXPECT_EQ(run.status, 1) << c.input;
    EXPECT_EQ(run.err.rfind("Can't load selected picture! (" + c.input + ": " + c.says, 0), 0u)
        << run.err;
  }
}

// Videos crafted to tie the program up, made here from small ffmpeg files:
// a QuickTime Animation frame declaring 11000 x 11000 (850 MB to decode), an
// MP4 whose tables claim 2^26 samples in 2.6 KB (gigabytes of index) and an
// MKV whose first frame comes 10^9 seconds on; and a 1.2 KB AVI the fuzzer
// found (2^31 frames a second, one frame 1.4 ns after a sample time), whose
// frame clock once stood still. Each is refused before any frame is decoded,
// or read as the video it is, in a few seconds at most.
TEST(CliFiles, CraftedVideosAreRefusedBeforeTheyCostMemoryOrTime) {
  ScratchFolder folder;
  const auto make = [&](const std::string& name, const std::string& options) {
    const ShellRun run = Shell(folder,
                               "ffmpeg -v error -y -f lavfi -i testsrc=size=64x64:rate=25 "
                               "-t 0.4 " +
                                   options + " " + Q(folder / name));
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadAll(folder / name);
  };
  const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  const auto find = [](const std::vector<std::uint8_t>& bytes, const char* what) {
    const auto at = std::search(bytes.begin(), bytes.end(), what, what + 4);
    EXPECT_NE(at, bytes.end()) << what;
    return static_cast<std::size_t>(at - bytes.begin());
  };
  const auto put = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value,
                      int size) {
    for (int i = 0; i < size; ++i) {
      bytes[at + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
    }
  };
  // The sample entry's width and height, 28 bytes after its format's name.
  std::vector<std::uint8_t> large = make("rle.mov", "-c:v qtrle");
  put(large, find(large, "rle ") + 28, 11000, 2);
  put(large, find(large, "rle ") + 30, 11000, 2);
  write("large.mov", large);
  // One sample size for all (stsz), 2^26 of them in one chunk (stsc), and
  // as many in the time table (stts).
  std::vector<std::uint8_t> many = make("small.mp4", "-c:v libx264 -pix_fmt yuv420p");
  const std::size_t stsz = find(many, "stsz");
  std::uint32_t first = 0;  // the first sample's size
  for (std::size_t i = 16; i < 20; ++i) {
    first = (first << 8) | many[stsz + i];
  }
  put(many, stsz + 8, first, 4);
  put(many, stsz + 12, 1u << 26, 4);
  put(many, find(many, "stsc") + 16, 1u << 26, 4);
  put(many, find(many, "stts") + 12, 1u << 26, 4);
  write("many.mp4", many);
  make("late.mkv", "-c:v libx264 -output_ts_offset 1000000000");
  std::filesystem::copy_file(kData + "/bad/frame-between-samples.avi", folder / "between.avi");

  struct Case {
    const char* input;
    const char* options;
    int status;
    const char* says;  // on standard error, or the frames read
  };
  for (const Case& c :
       {Case{"large.mov", "", 1, "too large: 11000 x 11000 pixels"},
        Case{"many.mp4", "", 1,
             "damaged or truncated: its sample tables claim 67108864 samples, "
             "more than the file has bytes"},
        // Its header claims 10^9 seconds; its ten frames are read when fewer are asked for.
        Case{"late.mkv", "", 2, "more than 1000 frames"},
        Case{"late.mkv", "--max-frames 20", 0, "\"frames\": 10"},
        Case{"between.avi", "", 0, "\"status\": \"converted\""}}) {
    const ShellRun run = Shell(folder, "timeout 60 $CLI " + Q(folder / c.input) + " --gif " +
                                           Q(folder / "out.gif") + " --json " + c.options);
    EXPECT_EQ(run.status, c.status) << c.input << ": " << run.err;
    const std::string said = run.err + std::string(run.out.begin(), run.out.end());
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

// Glyph lists that are no list: a FIFO or device (which would wait or read
// without end), one over the limit, one whose bad word carries a terminal
// escape sequence (shown escaped, not sent to the terminal), and lists that
// leave nothing but the space (every screen blank).
TEST(CliFiles, GlyphListsThatAreNoListAreRefusedSayingWhy) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::ofstream(folder / "big.txt") << std::string(70000, '1');
  std::ofstream(folder / "escape.txt") << "1,2,\x1B[31mred\n";
  std::ofstream(folder / "spaces.txt") << "32 96\n";
  struct Case {
    std::string options;
    int status;
    std::string says;
  };
  const std::string list = "Can't load glyph list! (";
  for (const Case& c : std::vector<Case>{
           {"--glyphs " + Q(folder / "fifo"), 1,
            list + (folder / "fifo").string() + ": cannot open: it is not an ordinary file)"},
           {"--glyphs /dev/zero", 1, list + "/dev/zero: cannot open: it is not an ordinary file)"},
           {"--glyphs " + Q(folder / "big.txt"), 1,
            list + (folder / "big.txt").string() + ": too large: more than 64 KB)"},
           {"--glyphs " + Q(folder / "escape.txt"), 1,
            list + (folder / "escape.txt").string() +
                ": \"\\x1B[31mred\" is not a screen code 0-255 or a range such as 0-63)"},
           {"--glyphs " + Q(folder / "spaces.txt"), 1,
            list + (folder / "spaces.txt").string() +
                ": the list leaves nothing but the space: every screen would be blank)"},
           {"--exclude-codes 0-255", 2,
            "--exclude-codes leaves nothing but the space: every screen would be blank"}}) {
    const ShellRun run = Shell(folder, "timeout 20 $CLI " + Q(kSample) + " --mode best " +
                                           c.options + " --prg " + Q(folder / "out.prg"));
    EXPECT_EQ(run.status, c.status) << c.options << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.prg"));
  }
}

// A grey baseline JPEG of `size` x `size` flat pixels: one-code tables, and
// two bits (no change of DC, end of block) for each 8 x 8 block.
[[maybe_unused]] std::vector<std::uint8_t> FlatJpeg(int size) {
  std::vector<std::uint8_t> b = {0xFF, 0xD8};
  const auto segment = [&b](std::uint8_t marker, std::vector<std::uint8_t> data) {
    const std::size_t length = data.size() + 2;
    b.insert(b.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                       static_cast<std::uint8_t>(length)});
    b.insert(b.end(), data.begin(), data.end());
  };
  std::vector<std::uint8_t> quantisation(65, 1);
  quantisation[0] = 0;
  segment(0xDB, quantisation);
  const auto high = static_cast<std::uint8_t>(size >> 8);
  const auto low = static_cast<std::uint8_t>(size);
  segment(0xC0, {8, high, low, high, low, 1, 1, 0x11, 0});
  for (const std::uint8_t table : {0x00, 0x10}) {
    std::vector<std::uint8_t> huffman(18, 0);
    huffman[0] = table;
    huffman[2] = 1;  // one code of two bits, for symbol 0
    segment(0xC4, huffman);
  }
  segment(0xDA, {1, 1, 0, 0, 0x3F, 0});
  b.insert(b.end(), static_cast<std::size_t>(size / 8) * (size / 8) / 2, 0);
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// Memory that runs out while a picture is decoded makes it too large, not
// damaged: a 10000 x 10000 JPEG (400 MB of pixels) under a limit of 320 MB.
TEST(CliFiles, MemoryThatRunsOutMakesAPictureTooLarge) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit leaves";
#else
  ScratchFolder folder;
  const std::vector<std::uint8_t> jpeg = FlatJpeg(10000);
  std::ofstream(folder / "huge.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  const std::string convert = "$CLI " + Q(folder / "huge.jpg") + " --prg " + Q(folder / "out.prg");
  const ShellRun limited = Shell(folder, "prlimit --as=335544320 " + convert);
  EXPECT_EQ(limited.status, 1) << limited.err;
  EXPECT_EQ(limited.err, "Can't load selected picture! (" + (folder / "huge.jpg").string() +
                             ": too large: out of memory)\n");
  const ShellRun free = Shell(folder, convert);
  EXPECT_EQ(free.status, 0) << free.err;
#endif
}

// A progressive JPEG whose encoder stopped before its last scans: converted,
// with a warning on standard error and in the report.
TEST(CliFiles, ABlurredProgressiveJpegConvertsWithAWarning) {
  ScratchFolder folder;
  const std::string input = kData + "/blurred-progressive.jpg";
  const ShellRun run =
      Shell(folder, "$CLI " + Q(input) + " --prg " + Q(folder / "out.prg") + " --json");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "warning: " + input +
                         ": progressive JPEG lacks its last scans; the picture is blurred\n");
  const std::string report(run.out.begin(), run.out.end());
  EXPECT_NE(report.find("\"warnings\": [\n                \"progressive JPEG lacks its last "
                        "scans; the picture is blurred\"\n            ]"),
            std::string::npos)
      << report;
  EXPECT_EQ(ReadAll(folder / "out.prg").size(), 2026u);
}

// The new content of a private file is never readable by others while it
// is written: at every write into the target's folder the file written is
// open to its owner alone (the umask would allow 644), and the saved file
// keeps its mode 600. A new file gets 644, as the umask says.
TEST(CliFiles, ThePrivateContentOfASaveIsNeverOpenToOthers) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "out");
  std::ofstream(folder / "out" / "private.prg") << "old";
  ASSERT_EQ(::chmod((folder / "out" / "private.prg").c_str(), 0600), 0);
  const std::string log = (folder / "modes").string();
  const ShellRun run =
      Shell(folder, "umask 022\nexport LD_PRELOAD='" + std::string(GLYPHMILL_WATCH_WRITES) +
                        "' GLYPHMILL_WATCH_FOLDER=" + Q(folder / "out") + " GLYPHMILL_WATCH_LOG='" +
                        log + "' ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0\n$CLI " +
                        Q(kSample) + " --prg " + Q(folder / "out" / "private.prg") + " --bmp " +
                        Q(folder / "out" / "new.bmp"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string modes = ReadText(log);
  EXPECT_FALSE(modes.empty()) << "no write was seen";
  EXPECT_EQ(modes.find_first_not_of("600\n"), std::string::npos) << modes;
  struct stat saved {};
  ASSERT_EQ(::stat((folder / "out" / "private.prg").c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat((folder / "out" / "new.bmp").c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mode & 07777, 0644u);
  EXPECT_EQ(ReadAll(folder / "out" / "private.prg").size(), 2026u);
}

// A folder renamed while a save into it runs keeps no temporary file: the
// save goes on in the folder it started in, under its new name, or fails.
// A hang-up that the caller chose to ignore (nohup, a shell's trap '' HUP)
// stays ignored: the save goes on and finishes.
TEST(CliFiles, AnIgnoredHangUpStaysIgnored) {
  ScratchFolder folder;
  const std::string mark = (folder / "flushing").string();
  const ShellRun run =
      Shell(folder, "trap '' HUP\nexport LD_PRELOAD='" + std::string(GLYPHMILL_SLOW_FSYNC) +
                        "' GLYPHMILL_FSYNC_MARK='" + mark +
                        "' ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0\n"
                        "$CLI " +
                        Q(kSample) + " --prg " + Q(folder / "out.prg") +
                        " & pid=$!\n"
                        "for i in $(seq 400); do [ -e '" +
                        mark +
                        "' ] && break; sleep 0.05; done\n"
                        "kill -HUP $pid; wait $pid; echo \"status $?\" >&2");
  EXPECT_NE(run.err.find("status 0"), std::string::npos) << run.err;
  EXPECT_EQ(ReadAll(folder / "out.prg").size(), 2026u);
}

TEST(CliFiles, AFolderRenamedDuringASaveKeepsNoTemporaryFile) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "out");
  const std::string mark = (folder / "flushing").string();
  const ShellRun run = Shell(folder, "export LD_PRELOAD='" + std::string(GLYPHMILL_SLOW_FSYNC) +
                                         "' GLYPHMILL_FSYNC_MARK='" + mark +
                                         "' ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0\n"
                                         "$CLI " +
                                         Q(kSample) + " --prg " + Q(folder / "out" / "out.prg") +
                                         " & pid=$!\n"
                                         "for i in $(seq 400); do [ -e '" +
                                         mark +
                                         "' ] && break; sleep 0.05; done\n"
                                         "mv " +
                                         Q(folder / "out") + " " + Q(folder / "moved") +
                                         "\nwait $pid; echo \"status $?\" >&2");
  EXPECT_NE(run.err.find("status "), std::string::npos) << run.err;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "moved")) {
    EXPECT_EQ(entry.path().filename(), "out.prg");
    EXPECT_EQ(entry.file_size(), 2026u);
  }
}

TEST(CliFiles, AnInterruptDuringASaveLeavesNoTemporaryFile) {
  // The shim marks the start of every flush to disk (or rename) and makes it
  // take three seconds: the interrupt lands while the temporary file is
  // being written, or while it has its name, just before it is renamed.
  for (const char* step : {"GLYPHMILL_FSYNC_MARK", "GLYPHMILL_RENAME_MARK"}) {
    SCOPED_TRACE(step);
    ScratchFolder folder;
    const std::string mark = (folder / "mark").string();
    const ShellRun run =
        Shell(folder, "export LD_PRELOAD='" + std::string(GLYPHMILL_SLOW_FSYNC) + "' " + step +
                          "='" + mark +
                          "' ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0\n"
                          "$CLI " +
                          Q(kSample) + " --prg " + Q(folder / "out.prg") +
                          " & pid=$!\n"
                          "for i in $(seq 400); do [ -e '" +
                          mark +
                          "' ] && break; sleep 0.05; done\n"
                          "kill -TERM $pid; wait $pid; echo \"status $?\" >&2");
    // Ended by the signal (a background job of a script ignores SIGINT, so
    // the test sends SIGTERM, which takes the same path).
    EXPECT_NE(run.err.find("status 143"), std::string::npos) << run.err;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "stdout" || name == "stderr" || name == "run.sh" || name == "mark")
          << name;
    }
  }
}

}  // namespace
}  // namespace glyphmill
