// glyphmill-cli on many pictures, run as the real program: folders and the
// names of the files written, collisions found before any work, bad pictures
// that do not stop the batch, the JSON report, parallel runs that write what a
// sequential run writes, and the progress line on a terminal only.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <random>
#include <set>

#include "D64Reader.h"
#include "KnownScreen.h"
#include "Shell.h"
#include "engine/Presets.h"

namespace glyphmill {
namespace {

namespace fs = std::filesystem;
using testing::Q;
using testing::ReadAll;
using testing::ScratchFolder;
using testing::Shell;
using testing::ShellRun;

const std::string kData = GLYPHMILL_TEST_DATA;

void SaveScreen(const testing::KnownScreen& screen, const fs::path& path) {
  const std::vector<std::uint32_t> pixels = screen.Draw(kVicePreset);
  const QImage image(reinterpret_cast<const uchar*>(pixels.data()), 320, 200, 320 * 4,
                     QImage::Format_RGB32);
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

void Copy(const std::string& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Every file below a folder, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& folder) {
  std::set<std::string> files;
  if (fs::exists(folder)) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) {
        files.insert(entry.path().lexically_relative(folder).string());
      }
    }
  }
  return files;
}

QJsonObject Json(const ShellRun& run) {
  return QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(run.out.data()),
                                            static_cast<qsizetype>(run.out.size())))
      .object();
}

TEST(CliBatch, FoldersNameTheFilesAndKeepSubFolders) {
  ScratchFolder folder;
  const fs::path in = folder / "in";
  const testing::KnownScreen first = testing::MakeKnownScreen(21, 6);
  const testing::KnownScreen second = testing::MakeKnownScreen(22, 2);
  SaveScreen(first, in / "a.png");
  Copy(kData + "/transparent.gif", in / "b.GIF");
  SaveScreen(second, in / "sub" / "c.png");
  Copy(kData + "/quadrants.bmp", in / "sub" / "deep" / "d.bmp");
  Copy(kData + "/quadrants.png", in / ".hidden.png");
  Copy(kData + "/quadrants.png", in / "sub" / ".cache" / "e.png");
  std::ofstream(in / "notes.txt") << "not a picture\n";

  ShellRun run =
      Shell(folder, "$CLI " + Q(in) + " --out-dir " + Q(folder / "flat") + " --formats png,prg");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(FilesBelow(folder / "flat"),
            (std::set<std::string>{"a.png", "a.prg", "b.png", "b.prg"}));
  EXPECT_EQ(ReadAll(folder / "flat" / "a.prg"), first.Prg());

  run = Shell(folder, "$CLI " + Q(in) + " -r --out-dir " + Q(folder / "tree") +
                          " --formats run-prg,petmate,asm --asm-dialect ca65");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesBelow(folder / "tree"),
            (std::set<std::string>{"a.prg", "a.petmate", "a.s", "b.prg", "b.petmate", "b.s",
                                   "sub/c.prg", "sub/c.petmate", "sub/c.s", "sub/deep/d.prg",
                                   "sub/deep/d.petmate", "sub/deep/d.s"}));
  // The runnable PRG ends in border, background, $D018, codes and colours.
  const auto runnable = ReadAll(folder / "tree" / "sub" / "c.prg");
  ASSERT_GT(runnable.size(), 2003u);
  EXPECT_TRUE(std::equal(second.codes.begin(), second.codes.end(), runnable.end() - 2000));

  // Standard input among files: its files are named "stdin".
  run = Shell(folder, "cat " + Q(in / "a.png") + " | $CLI - " + Q(in / "sub" / "c.png") +
                          " --out-dir " + Q(folder / "mixed") + " --formats prg");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesBelow(folder / "mixed"), (std::set<std::string>{"stdin.prg", "c.prg"}));
  EXPECT_EQ(ReadAll(folder / "mixed" / "stdin.prg"), first.Prg());
  EXPECT_EQ(ReadAll(folder / "mixed" / "c.prg"), second.Prg());

  // A folder with no pictures is no failure.
  fs::create_directories(folder / "empty");
  run = Shell(folder, "$CLI " + Q(folder / "empty") + " --out-dir " + Q(folder / "none") +
                          " --formats prg");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "glyphmill-cli: no pictures found\n");
}

// A batch on one disk: every picture's runnable PRG, named from its file
// name in PETSCII (each name once), as cc1541 lists it; each program the one
// the picture gets on its own. A batch the disk cannot hold is refused
// before any work, with how many pictures fit.
TEST(CliBatch, EveryPictureOnOneDisk) {
  ScratchFolder folder;
  const fs::path in = folder / "in";
  SaveScreen(testing::MakeKnownScreen(21, 6), in / "sunset.png");
  Copy(kData + "/quadrants.bmp", in / "Sunset.bmp");
  Copy(kData + "/transparent.gif", in / "a-very-long-picture-name.gif");

  ShellRun run =
      Shell(folder, "$CLI " + Q(in) + " --out-dir " + Q(folder / "out") + " --formats png --d64 " +
                        Q(folder / "disk.d64") + " --disk-name 'Demo disk'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesBelow(folder / "out"),
            (std::set<std::string>{"Sunset.png", "a-very-long-picture-name.png", "sunset.png"}));
  const auto listed = testing::RunTool("cc1541 -V " + Q(folder / "disk.d64"));
  ASSERT_EQ(listed.status, 0) << listed.output;
  EXPECT_NE(listed.output.find("CBM DOS validation passed"), std::string::npos);
  EXPECT_NE(listed.output.find("\"demo disk       \""), std::string::npos) << listed.output;
  // 2112 bytes a program: 9 blocks each.
  EXPECT_EQ(testing::Cc1541Listing(listed.output),
            (std::vector<std::string>{"9 \"sunset\" prg", "9 \"a-very-long-pict\" prg",
                                      "9 \"sunset-2\" prg", "637 blocks free."}));
  const auto files = testing::ReadD64(ReadAll(folder / "disk.d64"));
  ASSERT_EQ(files.size(), 3u);
  for (const auto& [picture, index] : {std::pair<const char*, int>{"Sunset.bmp", 0},
                                       {"a-very-long-picture-name.gif", 1},
                                       {"sunset.png", 2}}) {
    SCOPED_TRACE(picture);
    ASSERT_EQ(
        Shell(folder, "$CLI " + Q(in / picture) + " --run-prg " + Q(folder / "alone.prg")).status,
        0);
    EXPECT_EQ(files[static_cast<std::size_t>(index)].bytes, ReadAll(folder / "alone.prg"));
  }

  // One picture alone: its own disk, named from the disk file.
  ASSERT_EQ(
      Shell(folder, "$CLI " + Q(in / "sunset.png") + " --d64 " + Q(folder / "one.d64")).status, 0);
  const auto one = testing::RunTool("cc1541 -V " + Q(folder / "one.d64"));
  EXPECT_NE(one.output.find("\"one             \""), std::string::npos) << one.output;
  EXPECT_EQ(testing::Cc1541Listing(one.output),
            (std::vector<std::string>{"9 \"sunset\" prg", "655 blocks free."}));

  // Several pictures with --d64 alone: one disk of them all, no folder.
  ASSERT_EQ(Shell(folder, "$CLI " + Q(in / "sunset.png") + " " + Q(kData + "/quadrants.png") +
                              " --d64 " + Q(folder / "two.d64"))
                .status,
            0);
  const auto two = testing::RunTool("cc1541 -V " + Q(folder / "two.d64"));
  EXPECT_EQ(
      testing::Cc1541Listing(two.output),
      (std::vector<std::string>{"9 \"sunset\" prg", "9 \"quadrants\" prg", "646 blocks free."}));

  // 74 programs of 9 blocks need 666 of the disk's 664.
  for (int i = 0; i < 71; ++i) {
    std::string name = std::to_string(i);
    name += ".png";
    Copy(kData + "/quadrants.png", in / "many" / name);
  }
  run = Shell(folder, "$CLI " + Q(in) + " -r --out-dir " + Q(folder / "full") +
                          " --formats png --d64 " + Q(folder / "full.d64"));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("holds 73 of the 74 pictures"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(folder / "full"));
  EXPECT_FALSE(fs::exists(folder / "full.d64"));
}

// Clips whose size is known only once converted can overflow the disk after
// the work: the disk is then a failed output in the report, beside the
// pictures that converted, and no disk file is left.
TEST(CliBatch, ADiskTheClipsOverflowIsAFailedOutput) {
  ScratchFolder folder;
  const fs::path in = folder / "in";
  fs::create_directories(in);
  // Nine clips of 16 frames, two noises in turn: every cell changes every
  // frame, about 20 KB a clip, 180 KB in all where a disk holds 168 KB.
  std::mt19937 random(7);
  std::string frames;
  for (int n = 0; n < 2; ++n) {
    QImage noise(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        noise.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
      }
    }
    const fs::path png = folder / ("noise" + std::to_string(n) + ".png");
    ASSERT_TRUE(noise.save(QString::fromStdString(png.string())));
    frames += " " + Q(png);
  }
  ASSERT_EQ(testing::RunTool("convert -delay 4" + frames + frames + frames + frames + frames +
                             frames + frames + frames + " " + Q(folder / "noise.gif"))
                .status,
            0);
  for (int clip = 0; clip < 9; ++clip) {
    Copy((folder / "noise.gif").string(), in / ("noise" + std::to_string(clip) + ".gif"));
  }
  const ShellRun run =
      Shell(folder, "$CLI " + Q(in) + " --out-dir " + Q(folder / "out") +
                        " --formats run-prg --d64 " + Q(folder / "clips.d64") + " --json");
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string report(run.out.begin(), run.out.end());
  EXPECT_NE(report.find("\"converted\": 9"), std::string::npos) << report;
  const std::string disk = (folder / "clips.d64").string();
  EXPECT_NE(
      report.find("\"outputs\": [\n        {\n            \"file\": \"" + disk +
                  "\",\n"
                  "            \"message\": \"Can't save picture!\",\n"
                  "            \"reason\": \"too large: the pictures' programs take more than "
                  "it holds\",\n            \"status\": \"failed\""),
      std::string::npos)
      << report;
  EXPECT_FALSE(fs::exists(folder / "clips.d64"));
}

// Names LOAD would take for something else than a file ("$" lists the
// directory, "#" opens a buffer) get a '-' in front on the disk, so the
// program loads by the name the listing shows; a name cut or changed, the
// disk's too, is said.
TEST(CliBatch, EveryProgramOnTheDiskLoadsByItsName) {
  ScratchFolder folder;
  const fs::path in = folder / "in";
  Copy(kData + "/quadrants.png", in / "$cash.png");
  Copy(kData + "/quadrants.bmp", in / "#1.bmp");
  Copy(kData + "/quadrants.gif", in / "a-very-long-picture-name.gif");
  const ShellRun run =
      Shell(folder, "$CLI " + Q(in) + " --out-dir " + Q(folder / "out") + " --formats png --d64 " +
                        Q(folder / "disk.d64") + " --disk-name 'Pictures from the holiday'");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string disk = (folder / "disk.d64").string();
  EXPECT_EQ(run.err, "warning: " + disk +
                         ": the disk's name is \"PICTURES FROM TH\": cut to 16 characters\n"
                         "warning: " +
                         disk +
                         ": \"#1\" is \"-1\" on the disk: its first character changed, as "
                         "LOAD takes a $ or # there for the directory or a buffer\n"
                         "warning: " +
                         disk +
                         ": \"$cash\" is \"-CASH\" on the disk: its first character "
                         "changed, as LOAD takes a $ or # there for the directory or a buffer\n"
                         "warning: " +
                         disk +
                         ": \"a-very-long-picture-name\" is \"A-VERY-LONG-PICT\" on the "
                         "disk: cut to 16 characters\n");
  const std::vector<std::uint8_t> image = ReadAll(folder / "disk.d64");
  for (const auto& [picture, name] : {std::pair<const char*, const char*>{"#1.bmp", "-1"},
                                      {"$cash.png", "-CASH"},
                                      {"a-very-long-picture-name.gif", "A-VERY-LONG-PICT"}}) {
    SCOPED_TRACE(picture);
    ASSERT_EQ(
        Shell(folder, "$CLI " + Q(in / picture) + " --run-prg " + Q(folder / "alone.prg")).status,
        0);
    EXPECT_EQ(testing::LoadByName(image, name), ReadAll(folder / "alone.prg"));
  }
  EXPECT_EQ(testing::LoadByName(image, "$CASH"), std::nullopt);  // what the name was
}

TEST(CliBatch, CollisionsAreRefusedBeforeAnyWork) {
  ScratchFolder folder;
  const fs::path in = folder / "in";
  Copy(kData + "/quadrants.png", in / "x.png");
  Copy(kData + "/quadrants.gif", in / "x.gif");
  Copy(kData + "/quadrants.bmp", in / "y.bmp");
  const fs::path out = folder / "out";
  struct Case {
    std::string arguments;
    std::string reason;
  };
  const Case cases[] = {
      {Q(in) + " --out-dir " + Q(out) + " --formats bmp",
       "'" + (in / "x.gif").string() + "' and '" + (in / "x.png").string() +
           "' would both write '" + (out / "x.bmp").string() + "'"},
      {Q(in / "y.bmp") + " " + Q(in / "y.bmp") + " --out-dir " + Q(out) + " --formats prg",
       "would both write '" + (out / "y.prg").string() + "'"},
      {Q(in / "y.bmp") + " --out-dir " + Q(in) + " --formats bmp",
       "the bmp file of '" + (in / "y.bmp").string() + "' would overwrite the picture"},
      {"- - --out-dir " + Q(out) + " --formats prg", "standard input can be read once"},
  };
  for (const Case& c : cases) {
    const ShellRun run = Shell(folder, "$CLI " + c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(FilesBelow(in), (std::set<std::string>{"x.gif", "x.png", "y.bmp"}));
}

// Failures are reported one by one, the rest is written, the status says
// that something failed, and the report holds each picture's story.
TEST(CliBatch, ABadPictureDoesNotStopTheBatchAndTheReportTellsEach) {
  ScratchFolder folder;
  const fs::path in = folder / "in";
  const testing::KnownScreen screen = testing::MakeKnownScreen(23, 9);
  SaveScreen(screen, in / "good.png");
  Copy(kData + "/bad/text-renamed.jpg", in / "broken.jpg");
  Copy(kData + "/bad/truncated-png.png", in / "cut.png");
  SaveScreen(screen, in / "blocked" / "c.png");
  const fs::path out = folder / "out";
  fs::create_directories(out);
  std::ofstream(out / "blocked") << "a file where a folder would go\n";

  const ShellRun run =
      Shell(folder, "$CLI " + Q(in) + " " + Q(folder / "missing.png") + " -r --json -j 2" +
                        " --out-dir " + Q(out) + " --formats prg,png");
  EXPECT_EQ(run.status, 1);
  for (const std::string& line :
       {"Can't load selected picture! (" + (in / "broken.jpg").string() + ": not a picture)\n",
        "Can't load selected picture! (" + (folder / "missing.png").string() +
            ": cannot open: No such file or directory)\n",
        "Can't load selected picture! (" + (in / "cut.png").string() + ": damaged or truncated",
        "Can't save picture! (" + (out / "blocked" / "c.prg").string() +
            ": cannot make its folder: "}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "\nin\n" << run.err;
  }
  EXPECT_EQ(ReadAll(out / "good.prg"), screen.Prg());

  const QJsonObject report = Json(run);
  EXPECT_EQ(report["program"].toString(), "glyphmill-cli");
  EXPECT_EQ(report["converted"].toInt(), 1);
  EXPECT_EQ(report["failed"].toInt(), 4);
  EXPECT_EQ(report["skipped"].toInt(), 0);
  const QJsonArray pictures = report["pictures"].toArray();
  ASSERT_EQ(pictures.size(), 5);
  // In the order given: the folder's pictures by name, then the missing file.
  const char* const inputs[] = {"blocked/c.png", "broken.jpg", "cut.png", "good.png"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pictures[i].toObject()["input"].toString().toStdString(), (in / inputs[i]).string());
  }
  const QJsonObject good = pictures[3].toObject();
  EXPECT_EQ(good["status"].toString(), "converted");
  EXPECT_EQ(good["background"].toInt(), 9);
  const std::array<int, 16> counts = screen.Counts();
  ASSERT_EQ(good["colours"].toArray().size(), 16);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(good["colours"].toArray()[c].toInt(), counts[static_cast<std::size_t>(c)]) << c;
  }
  EXPECT_EQ(good["files"].toArray(),
            QJsonArray({QString::fromStdString((out / "good.prg").string()),
                        QString::fromStdString((out / "good.png").string())}));
  EXPECT_GE(good["seconds"].toDouble(), 0.0);
  EXPECT_FALSE(good.contains("reason"));

  const QJsonObject broken = pictures[1].toObject();
  EXPECT_EQ(broken["status"].toString(), "failed");
  EXPECT_EQ(broken["message"].toString(), "Can't load selected picture!");
  EXPECT_EQ(broken["reason"].toString(), "not a picture");
  EXPECT_FALSE(broken.contains("background"));
  EXPECT_EQ(broken["files"].toArray().size(), 0);

  // Converted, but its folder could not be made: the screen is known, no file written.
  const QJsonObject blocked = pictures[0].toObject();
  EXPECT_EQ(blocked["status"].toString(), "failed");
  EXPECT_EQ(blocked["message"].toString(), "Can't save picture!");
  EXPECT_EQ(blocked["file"].toString().toStdString(), (out / "blocked" / "c.prg").string());
  EXPECT_EQ(blocked["background"].toInt(), 9);
  EXPECT_EQ(pictures[4].toObject()["reason"].toString(), "cannot open: No such file or directory");
}

TEST(CliBatch, TwoJobsWriteWhatOneJobWrites) {
  ScratchFolder folder;
  const fs::path in = folder / "in";
  int number = 0;
  for (const char* name : {"quadrants.png", "quadrants.jpg", "transparent.gif", "noise.gif",
                           "cmyk.jpg", "quadrants.webp", "background.gif"}) {
    Copy(kData + "/" + name, in / (std::to_string(++number) + "-" + name));
  }
  Copy(GLYPHMILL_SAMPLE, in / "sample.png");
  for (unsigned seed = 30; seed < 34; ++seed) {
    SaveScreen(testing::MakeKnownScreen(seed, static_cast<int>(seed % 16)),
               in / ("screen" + std::to_string(seed) + ".png"));
  }
  for (const char* mode : {"classic", "best"}) {
    SCOPED_TRACE(mode);
    std::map<std::string, std::vector<std::uint8_t>> written[2];
    QJsonArray pictures[2];
    for (const int jobs : {1, 2}) {
      const fs::path out = folder / (std::string(mode) + std::to_string(jobs));
      const ShellRun run =
          Shell(folder, "$CLI " + Q(in) + " --mode " + mode + " -j " + std::to_string(jobs) +
                            " --json --out-dir " + Q(out) + " --formats prg,bmp,png");
      ASSERT_EQ(run.status, 0) << run.err;
      for (const std::string& file : FilesBelow(out)) {
        written[jobs - 1][file] = ReadAll(out / file);
      }
      for (QJsonValueRef picture : Json(run)["pictures"].toArray()) {
        QJsonObject entry = picture.toObject();
        entry.remove("seconds");
        entry.remove("files");  // named after the folder
        pictures[jobs - 1].append(entry);
      }
    }
    EXPECT_EQ(written[0].size(), 3u * 12u);
    EXPECT_TRUE(written[0] == written[1]);
    EXPECT_EQ(pictures[0], pictures[1]);
  }
}

TEST(CliBatch, SkipExistingLeavesFinishedPicturesAlone) {
  ScratchFolder folder;
  Copy(kData + "/quadrants.png", folder / "in" / "a.png");
  Copy(kData + "/quadrants.gif", folder / "in" / "b.gif");
  Copy(kData + "/quadrants.bmp", folder / "in" / "c.bmp");
  Copy(kData + "/quadrants.jpg", folder / "in" / "d.jpg");
  const std::string batch =
      "$CLI " + Q(folder / "in") + " --json --out-dir " + Q(folder / "out") + " --formats prg,bmp";
  ASSERT_EQ(Shell(folder, batch).status, 0);
  // a: finished, with a PRG of its own that must be kept. b: its last file
  // gone. c: its first file gone. d: its PRG cut short, as a program killed
  // while rewriting it in place leaves it.
  std::vector<std::uint8_t> own(2026, 7);
  own[0] = 0x00;
  own[1] = 0x3C;
  std::ofstream(folder / "out" / "a.prg", std::ios::binary)
      .write(reinterpret_cast<const char*>(own.data()), 2026);
  fs::remove(folder / "out" / "b.bmp");
  fs::remove(folder / "out" / "c.prg");
  fs::resize_file(folder / "out" / "d.prg", 1000);

  const ShellRun run = Shell(folder, batch + " --skip-existing");
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject report = Json(run);
  EXPECT_EQ(report["skipped"].toInt(), 1);
  const QJsonArray pictures = report["pictures"].toArray();
  ASSERT_EQ(pictures.size(), 4);
  const char* expected[] = {"skipped", "converted", "converted", "converted"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pictures[i].toObject()["status"].toString(), expected[i]) << i;
  }
  EXPECT_EQ(ReadAll(folder / "out" / "a.prg"), own);
  EXPECT_TRUE(fs::exists(folder / "out" / "b.bmp"));
  EXPECT_EQ(ReadAll(folder / "out" / "c.prg").size(), 2026u);
  EXPECT_EQ(ReadAll(folder / "out" / "d.prg").size(), 2026u);

  // Without it, existing files are replaced.
  ASSERT_EQ(Shell(folder, batch).status, 0);
  EXPECT_FALSE(ReadAll(folder / "out" / "a.prg") == own);
}

// A cut file of every kind is no finished file: --skip-existing converts
// its picture again.
TEST(CliBatch, SkipExistingTakesNoCutFileForAFinishedOne) {
  ScratchFolder folder;
  Copy(kData + "/quadrants.png", folder / "in" / "a.png");
  const char* kinds[] = {"prg", "run-prg", "bmp",      "png",       "petmate", "seq",
                         "asm", "export",  "work-bmp", "input-bmp", "d64",     "gif"};
  const char* files[] = {"a.prg", "a.prg", "a.bmp",      "a.png",       "a.petmate", "a.seq",
                         "a.a",   "a.c",   "a.work.bmp", "a.input.bmp", "a.d64",     "a.gif"};
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(kinds[k]);
    const std::string batch = "$CLI " + Q(folder / "in") + " --json --out-dir " +
                              Q(folder / "out" / kinds[k]) + " --formats " + kinds[k];
    ASSERT_EQ(Shell(folder, batch).status, 0);
    const fs::path file = folder / "out" / kinds[k] / files[k];
    const std::vector<std::uint8_t> whole = ReadAll(file);
    ASSERT_GT(whole.size(), 8u);
    // Whole: skipped. Cut, or with its first byte spoilt (as an in-place
    // rewrite that was killed leaves it): converted again, whole once more.
    EXPECT_EQ(Json(Shell(folder, batch + " --skip-existing"))["skipped"].toInt(), 1);
    fs::resize_file(file, whole.size() - 1);
    EXPECT_EQ(Json(Shell(folder, batch + " --skip-existing"))["skipped"].toInt(), 0);
    EXPECT_EQ(ReadAll(file), whole);
    std::vector<std::uint8_t> spoilt = whole;
    spoilt[0] = static_cast<std::uint8_t>(~spoilt[0]);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(spoilt.data()),
               static_cast<std::streamsize>(spoilt.size()));
    EXPECT_EQ(Json(Shell(folder, batch + " --skip-existing"))["skipped"].toInt(), 0);
    EXPECT_EQ(ReadAll(file), whole);
  }
}

// An output with a second name is rewritten in place; a batch killed outright
// (kill -9) while it does so leaves a file that --skip-existing does not take
// for a finished one. The shim makes the flush to disk of the rewrite take
// three seconds; the kill lands then.
TEST(CliBatch, AKilledRewriteIsNoFinishedFile) {
  ScratchFolder folder;
  Copy(kData + "/quadrants.png", folder / "in" / "a.png");
  const std::string batch =
      "$CLI " + Q(folder / "in") + " --json --out-dir " + Q(folder / "out") + " --formats prg";
  ASSERT_EQ(Shell(folder, batch).status, 0);
  const std::vector<std::uint8_t> whole = ReadAll(folder / "out" / "a.prg");
  fs::create_hard_link(folder / "out" / "a.prg", folder / "second-name.prg");
  const std::string mark = (folder / "flushing").string();
  Shell(folder, "export LD_PRELOAD='" + std::string(GLYPHMILL_SLOW_FSYNC) +
                    "' GLYPHMILL_FSYNC_MARK='" + mark +
                    "' ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0\n" + batch +
                    " & pid=$!\nfor i in $(seq 400); do [ -e '" + mark +
                    "' ] && break; sleep 0.05; done\nkill -KILL $pid; wait $pid");
  EXPECT_FALSE(ReadAll(folder / "out" / "a.prg") == whole);  // killed midway
  const ShellRun again = Shell(folder, batch + " --skip-existing");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Json(again)["skipped"].toInt(), 0);
  EXPECT_EQ(ReadAll(folder / "out" / "a.prg"), whole);
  EXPECT_EQ(ReadAll(folder / "second-name.prg"), whole);
}

// A batch flushes its files to disk once, after the last of them has its
// name, instead of once per file; a picture on its own still flushes its
// file before naming it. A flush that fails is a failed batch: the report
// never calls files written that may not be on the disk.
TEST(CliBatch, OneFlushToDiskAfterTheLastFileAndAFailedFlushFails) {
  ScratchFolder folder;
  const testing::KnownScreen screen = testing::MakeKnownScreen(23, 9);
  for (const char* name : {"a.png", "b.png", "sub/c.png"}) {
    SaveScreen(screen, folder / "in" / name);
  }
  const std::string shim = "export LD_PRELOAD='" + std::string(GLYPHMILL_SLOW_FSYNC) +
                           "' GLYPHMILL_CALL_LOG=" + Q(folder / "calls") +
                           " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0\n";
  const auto calls = [&folder] {
    const std::vector<std::uint8_t> log = ReadAll(folder / "calls");
    fs::remove(folder / "calls");
    return std::string(log.begin(), log.end());
  };
  const std::string batch = "$CLI " + Q(folder / "in") + " -r -j 2 --json --out-dir " +
                            Q(folder / "out") + " --formats prg,png";
  const ShellRun run = Shell(folder, shim + batch);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(calls(), "rename\nrename\nrename\nrename\nrename\nrename\nsyncfs\n");
  EXPECT_EQ(ReadAll(folder / "out" / "sub" / "c.prg"), screen.Prg());

  ASSERT_EQ(Shell(folder,
                  shim + "$CLI " + Q(folder / "in" / "a.png") + " --prg " + Q(folder / "alone.prg"))
                .status,
            0);
  EXPECT_EQ(calls(), "fsync\nrename\n");

  const ShellRun failing = Shell(folder, shim + "export GLYPHMILL_SYNCFS_EIO=1\n" + batch);
  EXPECT_EQ(failing.status, 1);
  EXPECT_NE(failing.err.find("Can't save picture! (" + (folder / "out").string() +
                             ": Input/output error)"),
            std::string::npos)
      << failing.err;
  const QJsonObject report = Json(failing);
  EXPECT_EQ(report["converted"].toInt(), 0);
  EXPECT_EQ(report["failed"].toInt(), 3);
  EXPECT_EQ(report["pictures"].toArray()[0].toObject()["reason"].toString(), "Input/output error");
}

// An output folder inside the pictures' folder (or a link there to an
// output) is left out of the walk: the batch can be run again and again.
TEST(CliBatch, TheOutputFolderIsNoSourceOfPictures) {
  ScratchFolder folder;
  Copy(kData + "/quadrants.png", folder / "in" / "a.png");
  Copy(kData + "/quadrants.gif", folder / "in" / "sub" / "b.gif");
  // The folders as given, absolute or relative to where the batch runs
  // (the output folder's name is resolved before it is compared).
  struct Case {
    std::string from, input, out;
  };
  for (const Case& c :
       {Case{folder.Path().string(), (folder / "in").string(), (folder / "in" / "c64").string()},
        Case{folder.Path().string(), "in", "in/c64"}, Case{(folder / "in").string(), ".", "c64"},
        Case{(folder / "in" / "sub").string(), "..", "../c64"}}) {
    SCOPED_TRACE(c.from + ": " + c.input + " " + c.out);
    fs::remove_all(folder / "in" / "c64");
    fs::remove(folder / "in" / "sub" / "link.png");
    const std::string batch = "cd " + Q(c.from) + " && $CLI " + Q(c.input) +
                              " -r --json --out-dir " + Q(c.out) + " --formats png,bmp";
    ASSERT_EQ(Shell(folder, batch).status, 0);
    fs::create_symlink(folder / "in" / "c64" / "a.png", folder / "in" / "sub" / "link.png");
    for (const char* again : {"", " --skip-existing"}) {
      SCOPED_TRACE(again);
      const ShellRun run = Shell(folder, batch + again);
      EXPECT_EQ(run.status, 0) << run.err;
      const QJsonArray pictures = Json(run)["pictures"].toArray();
      ASSERT_EQ(pictures.size(), 2);
      EXPECT_EQ(fs::path(pictures[0].toObject()["input"].toString().toStdString()).filename(),
                "a.png");
      EXPECT_EQ(fs::path(pictures[1].toObject()["input"].toString().toStdString()).filename(),
                "b.gif");
    }
  }
}

// A folder that cannot be read is a failed entry of the report, named and
// with its reason, and the batch ends with 1; an output folder that is a file
// is bad usage, found before any work.
TEST(CliBatch, UnreadableFoldersFailAndAFileIsNoOutputFolder) {
  ScratchFolder folder;
  Copy(kData + "/quadrants.png", folder / "in" / "a.png");
  Copy(kData + "/quadrants.png", folder / "in" / "locked" / "b.png");
  Copy(kData + "/quadrants.png", folder / "closed" / "c.png");
  fs::permissions(folder / "in" / "locked", fs::perms::none);
  fs::permissions(folder / "closed", fs::perms::none);
  fs::permissions(folder.Path(), fs::perms::all);
  // Root reads every folder: the batch runs as another user then.
  const std::string as =
      ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const ShellRun run =
      Shell(folder, as + "$CLI " + Q(folder / "in") + " " + Q(folder / "closed") +
                        " -r --json --out-dir " + Q(folder / "out") + " --formats prg");
  EXPECT_EQ(run.status, 1) << run.err;
  const QJsonObject report = Json(run);
  EXPECT_EQ(report["converted"].toInt(), 1);
  EXPECT_EQ(report["failed"].toInt(), 2);
  std::set<std::string> failed;
  for (const auto& entry : report["pictures"].toArray()) {
    const QJsonObject picture = entry.toObject();
    if (picture["status"] == "failed") {
      failed.insert(picture["input"].toString().toStdString() + " " +
                    picture["reason"].toString().toStdString());
    }
  }
  EXPECT_EQ(failed,
            (std::set<std::string>{
                (folder / "closed").string() + " cannot read folder: Permission denied",
                (folder / "in" / "locked").string() + " cannot read folder: Permission denied"}));
  EXPECT_NE(run.err.find("Can't load selected picture! (" + (folder / "closed").string() +
                         ": cannot read folder: Permission denied)"),
            std::string::npos)
      << run.err;
  fs::permissions(folder / "in" / "locked", fs::perms::owner_all);
  fs::permissions(folder / "closed", fs::perms::owner_all);

  std::ofstream(folder / "a-file") << "not a folder";
  const ShellRun file = Shell(
      folder, "$CLI " + Q(folder / "in") + " --out-dir " + Q(folder / "a-file") + " --formats prg");
  EXPECT_EQ(file.status, 2);
  EXPECT_EQ(file.err.rfind("glyphmill-cli: --out-dir '" + (folder / "a-file").string() +
                               "' is a file, not a folder",
                           0),
            0u)
      << file.err;
}

// TGA pictures go by five names; a folder batch takes them all.
TEST(CliBatch, EveryNameOfATgaIsAPicture) {
  ScratchFolder folder;
  // An uncompressed true-colour TGA of 16 x 8 blue pixels, bottom row first.
  std::vector<std::uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 8, 0, 24, 0};
  for (int i = 0; i < 16 * 8; ++i) {
    tga.insert(tga.end(), {170, 58, 72});
  }
  fs::create_directories(folder / "in");
  for (const char* extension : {"tga", "tpic", "icb", "vda", "vst"}) {
    std::ofstream(folder / "in" / (std::string(extension) + "." + extension), std::ios::binary)
        .write(reinterpret_cast<const char*>(tga.data()), static_cast<std::streamsize>(tga.size()));
  }
  const ShellRun run = Shell(folder, "$CLI " + Q(folder / "in") + " --json --out-dir " +
                                         Q(folder / "out") + " --formats prg");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Json(run)["converted"].toInt(), 5);
  EXPECT_EQ(FilesBelow(folder / "out"),
            (std::set<std::string>{"icb.prg", "tga.prg", "tpic.prg", "vda.prg", "vst.prg"}));
}

// Runs the program with its standard error (and output) on a terminal and
// returns what the terminal showed.
std::string OnATerminal(const std::vector<std::string>& arguments) {
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    std::vector<char*> argv = {const_cast<char*>(GLYPHMILL_CLI)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(GLYPHMILL_CLI, argv.data());
    ::_exit(127);
  }
  std::string shown;
  char buffer[4096];
  for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  return shown;
}

TEST(CliBatch, ProgressIsShownOnATerminalOnly) {
  ScratchFolder folder;
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    Copy(kData + "/quadrants.png", folder / "in" / name);
  }
  const std::vector<std::string> batch = {(folder / "in").string(), "--out-dir",
                                          (folder / "out").string(), "--formats", "prg"};
  const std::string shown = OnATerminal(batch);
  EXPECT_NE(shown.find("\r\x1b[K0/3 pictures"), std::string::npos) << shown;
  EXPECT_NE(shown.find("3/3 pictures, "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" in all\r\n"), std::string::npos) << shown;

  std::vector<std::string> quiet = batch;
  quiet.push_back("--quiet");
  EXPECT_EQ(OnATerminal(quiet), "");
  // A single picture on a terminal: nothing to follow.
  EXPECT_EQ(
      OnATerminal({(folder / "in" / "a.png").string(), "--prg", (folder / "one.prg").string()}),
      "");
  // Not a terminal: nothing.
  EXPECT_EQ(Shell(folder,
                  "$CLI " + Q(folder / "in") + " --out-dir " + Q(folder / "out") + " --formats prg")
                .err,
            "");

  // A clip alone: how far its conversion has come, taken away at its end.
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x40:rate=25 -t 40 "
                         "-pix_fmt yuv420p " +
                         Q(folder / "clip.mp4"))
                            .c_str()),
            0);
  const std::string clip =
      OnATerminal({(folder / "clip.mp4").string(), "--gif", (folder / "clip.gif").string()});
  EXPECT_NE(clip.find(": 0 % of the clip"), std::string::npos) << clip;
  EXPECT_NE(clip.find(" % of the clip, "), std::string::npos) << clip;
  EXPECT_TRUE(clip.ends_with("\r\x1b[K")) << clip;
}

}  // namespace
}  // namespace glyphmill
