// glyphmill-cli: the command-line contract, mostly in process with the output
// streams captured, and a few runs of the built program.

#include <gtest/gtest.h>
#include "TestFiles.h"

#include <QCoreApplication>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/Cli.h"
#include "core/Bmp.h"
#include "core/PaletteFile.h"
#include "core/Pipeline.h"
#include "core/ScreenPrinter.h"
#include "imageio/ImageDecoder.h"

namespace glyphmill {
namespace {

using testing::ReadAll;

using testing::ScratchFolder;

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

CliRun Cli(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int status = RunCli(arguments, out, err);
  return {status, out.str(), err.str()};
}

const std::string kSample = GLYPHMILL_SAMPLE;

TEST(Cli, WritesWhatTheEngineComputesWithTheWindowsDefaults) {
  ScratchFolder folder;
  const CliRun run =
      Cli({kSample, "--prg", folder / "a.prg", "--bmp", folder / "a.bmp", "--export",
           folder / "a.c", "--work-bmp", folder / "w.bmp", "--input-bmp", folder / "i.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const auto source = DecodePicture(QString::fromStdString(kSample), FormatHint::Any);
  ASSERT_TRUE(source);
  PipelineResult expected = RunPipeline(*source, ConversionOptions{});
  const auto& prg = expected.model.BuildPrg();
  EXPECT_EQ(ReadAll(folder / "a.prg"), std::vector<std::uint8_t>(prg.begin(), prg.end()))
      << testing::ScreenCodeGrid(expected.model);
  EXPECT_EQ(ReadAll(folder / "a.bmp"), EncodeBmp(expected.output));
  EXPECT_EQ(ReadAll(folder / "w.bmp"), EncodeBmp(expected.processed.work));
  EXPECT_EQ(ReadAll(folder / "i.bmp"), EncodeBmp(expected.input));
  const std::string text = expected.model.PetsciiSource();
  EXPECT_EQ(ReadAll(folder / "a.c"), std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(Cli, OptionsReachThePipeline) {
  ScratchFolder folder;
  ASSERT_TRUE(SavePaletteFile(folder / "pal.bin", kCcsPreset));
  const CliRun run = Cli({kSample, "--fit=original", "--offset", "9999,50", "--palette",
                          folder / "pal.bin", "--dither", "stevenson-arce", "--background", "6",
                          "--charset", "lower", "--prg", folder / "a.prg"});
  ASSERT_EQ(run.status, 0) << run.err;

  const auto source = DecodePicture(QString::fromStdString(kSample), FormatHint::Any);
  ConversionOptions options;
  options.fit = FitMode::Original;
  options.offsets = {320, 50};  // 9999 is brought into range: 640 - 320
  options.palette = kCcsPreset;
  options.dithering = Dithering::StevensonArce;
  options.brightness = Brightness::Reduced;  // forced with diffusion, as in the window
  options.background = 6;
  options.upperCharset = false;
  PipelineResult expected = RunPipeline(*source, options);
  const auto& prg = expected.model.BuildPrg();
  const auto saved = ReadAll(folder / "a.prg");
  EXPECT_EQ(saved, std::vector<std::uint8_t>(prg.begin(), prg.end()));
  ASSERT_EQ(saved.size(), 2026u);
  EXPECT_EQ(saved[1002], 6);
  EXPECT_EQ(saved[1003], 22);
}

TEST(Cli, UsageErrorsExitWith2AndAReason) {
  struct UsageCase {
    std::vector<std::string> arguments;
    const char* reason;
  };
  const UsageCase cases[] = {
      {{}, "no input picture given"},
      {{kSample}, "nothing to write"},
      {{kSample, "--prg"}, "--prg needs a value"},
      {{kSample, "--bogus", "x"}, "unknown option '--bogus'"},
      {{kSample, "--fit", "zoom", "--prg", "a"}, "unknown fit 'zoom'"},
      {{kSample, "--background", "16", "--prg", "a"}, "0..15"},
      {{kSample, "--offset", "3", "--prg", "a"}, "X,Y"},
      {{kSample, "--export", "a.c", "--charset", "lower"}, "--export needs --charset upper"},
      {{kSample, "other.png", "--prg", "a"}, "more than one input picture"},
  };
  for (const UsageCase& c : cases) {
    const CliRun run = Cli(c.arguments);
    EXPECT_EQ(run.status, 2) << c.reason;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try 'glyphmill-cli --help'."), std::string::npos);
  }
  const CliRun help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: glyphmill-cli INPUT"), std::string::npos);
}

TEST(Cli, FileErrorsExitWith1AndTheProgramsMessage) {
  ScratchFolder folder;
  const std::string missing = folder / "missing" / "out";
  const std::string broken = std::string(GLYPHMILL_TEST_DATA) + "/bad/text-renamed.jpg";
  struct FileCase {
    std::vector<std::string> arguments;
    const char* message;
  };
  const FileCase cases[] = {
      {{broken, "--prg", folder / "a.prg"}, "Can't load selected picture!"},
      {{folder / "nothing.png", "--prg", folder / "a.prg"}, "Can't load selected picture!"},
      {{kSample, "--palette", folder / "none.bin", "--prg", folder / "a.prg"},
       "Can't load selected palette!"},
      {{kSample, "--prg", missing}, "Can't save picture!"},
      {{kSample, "--bmp", missing}, "Can't save picture!"},
      {{kSample, "--work-bmp", missing}, "Can't save picture!"},
      {{kSample, "--export", missing}, "Can't export picture!"},
  };
  for (const FileCase& c : cases) {
    const CliRun run = Cli(c.arguments);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
  EXPECT_FALSE(std::filesystem::exists(folder / "a.prg"));
}

// The built program, end to end.
TEST(CliProgram, ExitStatusesOfTheRealBinary) {
  ScratchFolder folder;
  const auto status = [](const std::string& command) {
    const int raw = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  const std::string cli = GLYPHMILL_CLI;
  EXPECT_EQ(status(cli + " '" + kSample + "' --prg '" + (folder / "a.prg").string() + "'"), 0);
  EXPECT_EQ(std::filesystem::file_size(folder / "a.prg"), 2026u);
  EXPECT_EQ(status(cli + " '" + kSample + "' --prg '" + (folder / "x" / "a.prg").string() + "'"),
            1);
  EXPECT_EQ(status(cli + " --what"), 2);
  EXPECT_EQ(status(cli + " --help"), 0);
}

}  // namespace
}  // namespace glyphmill

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
