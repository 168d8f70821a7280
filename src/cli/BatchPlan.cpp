#include "cli/BatchPlan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "imageio/VideoDecoder.h"
#include "io/SafeFile.h"

namespace glyphmill {
namespace {

namespace fs = std::filesystem;

// What a name stands for, so that two names of one file are found out:
// the standard output (or the file it is redirected to), an existing file
// (device and inode), or the path a new file would be made at, through
// any symbolic links, a dangling one too.
std::string Identity(const std::string& name) {
  struct stat status {};
  if (name == "-" || name == "/dev/stdout") {
    if (::fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
      return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    }
    return "standard output";
  }
  if (::stat(name.c_str(), &status) == 0) {
    return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  }
  std::error_code error;
  const auto path = fs::weakly_canonical(fs::absolute(ResolvedPath(name), error), error);
  return "path " + (error ? name : path.string());
}

// A picture found for a batch: where it is read from and its name under
// the output folder, without an extension.
struct Found {
  std::string input;
  fs::path name;
  std::optional<Error> problem = std::nullopt;
};

bool Hidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

// Where a name leads in the end, for telling whether it lies in a folder.
fs::path Final(const fs::path& path) {
  std::error_code error;
  const fs::path final = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? path : final;
}

bool Inside(const fs::path& path, const fs::path& folder) {
  const auto [stop, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return stop == folder.end();
}

// The pictures below a folder, in name order; a folder that cannot be read
// is one failed entry, before them. The output folder (and whatever leads
// into it) is left out: a batch never takes its own files for pictures, so
// an interrupted batch can be run again.
class PictureWalk {
 public:
  PictureWalk(bool recursive, const fs::path& outDir, std::vector<Found>& found)
      : recursive_(recursive),
        outDir_(outDir.empty() ? fs::path() : Final(outDir)),
        found_(found) {}

  void Walk(const fs::path& top) {
    std::vector<Found> pictures;
    Folder(top, top, pictures);
    std::ranges::sort(pictures, {}, &Found::input);
    found_.insert(found_.end(), pictures.begin(), pictures.end());
  }

 private:
  void Folder(const fs::path& top, const fs::path& folder, std::vector<Found>& pictures) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    std::vector<fs::path> folders;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::path& path = entries->path();
      if (Hidden(path) || (!outDir_.empty() && Inside(Final(path), outDir_))) {
        continue;
      }
      std::error_code kindError;
      if (entries->is_directory(kindError)) {
        if (recursive_ && !entries->is_symlink(kindError)) {
          folders.push_back(path);
        }
      } else if (entries->is_regular_file(kindError) &&
                 (HasPictureExtension(path.filename().string()) ||
                  HasVideoExtension(path.filename().string()))) {
        pictures.push_back({path.string(), path.lexically_relative(top).replace_extension()});
      }
    }
    if (error) {
      found_.push_back({folder.string(), folder.lexically_relative(top),
                        Error(ErrorKind::CannotReadFolder, error.message())});
      return;
    }
    for (const fs::path& sub : folders) {
      Folder(top, sub, pictures);
    }
  }

  bool recursive_;
  fs::path outDir_;
  std::vector<Found>& found_;
};

std::variant<std::vector<Job>, PlanError> PlanOnePicture(const CliRequest& request) {
  const std::string& input = request.inputs.front();
  std::error_code error;
  if (input != "-" && fs::is_directory(input, error) && !request.WantsClip()) {
    return PlanError{"'" + input +
                     "' is a folder: give --out-dir DIR and --formats LIST to convert the "
                     "pictures in it"};
  }
  const std::string inputIdentity = input == "-" ? std::string() : Identity(input);
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const NamedOutput& output = request.files[i];
    const std::string identity = Identity(output.file);
    if (identity == inputIdentity) {
      return PlanError{"--" + std::string(output.format->id) + " names the input picture '" +
                       input + "'"};
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (Identity(request.files[j].file) == identity) {
        return PlanError{"--" + std::string(request.files[j].format->id) + " and --" +
                         std::string(output.format->id) + " name the same file ('" + output.file +
                         "')"};
      }
    }
  }
  // The order files are written in: the registry's.
  std::vector<NamedOutput> outputs = request.files;
  const auto all = OutputFormats();
  std::ranges::stable_sort(outputs, {}, [&all](const NamedOutput& output) {
    return std::ranges::find(all, output.format) - all.begin();
  });
  return std::vector<Job>{{input, std::move(outputs)}};
}

std::variant<std::vector<Job>, PlanError> PlanBatch(const CliRequest& request) {
  std::error_code error;
  if (fs::exists(request.outDir, error) && !fs::is_directory(request.outDir, error)) {
    return PlanError{"--out-dir '" + request.outDir + "' is a file, not a folder"};
  }
  std::vector<Found> found;
  PictureWalk walk(request.recursive, request.outDir, found);
  bool standardInput = false;
  for (const std::string& input : request.inputs) {
    std::error_code error;
    if (input == "-") {
      if (standardInput) {
        return PlanError{"- is given twice: standard input can be read once"};
      }
      standardInput = true;
      found.push_back({input, "stdin"});
    } else if (fs::is_directory(input, error)) {
      walk.Walk(input);
    } else {
      found.push_back({input, fs::path(input).filename().replace_extension()});
    }
  }

  std::map<std::string, std::string> inputs;  // identity -> name
  for (const Found& picture : found) {
    if (picture.input != "-") {
      inputs.emplace(Identity(picture.input), picture.input);
    }
  }
  std::map<std::string, const Found*> writers;  // output identity -> its picture
  std::vector<Job> jobs;
  for (const Found& picture : found) {
    Job job{picture.input, {}, picture.problem};
    if (!picture.problem) {
      const SaveSettings settings = request.Settings();
      for (const OutputFormat* format : request.formats) {
        const fs::path file =
            fs::path(request.outDir) / (picture.name.string() + format->batchSuffix(settings));
        const std::string identity = Identity(file.string());
        if (const auto read = inputs.find(identity); read != inputs.end()) {
          return PlanError{"the " + std::string(format->id) + " file of '" + picture.input +
                           "' would overwrite the picture '" + read->second + "'"};
        }
        const auto [other, added] = writers.emplace(identity, &picture);
        if (!added) {
          return PlanError{"'" + other->second->input + "' and '" + picture.input +
                           "' would both write '" + file.string() + "'"};
        }
        job.outputs.push_back({format, file.string()});
      }
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace

std::variant<std::vector<Job>, PlanError> PlanJobs(const CliRequest& request) {
  auto planned = request.Batch() ? PlanBatch(request) : PlanOnePicture(request);
  // The report goes to standard output: never into a picture being read.
  if (const auto* jobs = std::get_if<std::vector<Job>>(&planned); jobs != nullptr && request.json) {
    const std::string output = Identity("-");
    for (const Job& job : *jobs) {
      if (job.input != "-" && Identity(job.input) == output) {
        return PlanError{"--json would write its report into the picture '" + job.input +
                         "', which standard output names"};
      }
    }
  }
  return planned;
}

}  // namespace glyphmill
