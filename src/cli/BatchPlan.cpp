#include "cli/BatchPlan.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

namespace glyphmill {
namespace {

namespace fs = std::filesystem;

// What a name stands for, so that two names of one file are found out:
// the standard output, an existing file (device and inode), or a new path.
std::string Identity(const std::string& name) {
  if (name == "-" || name == "/dev/stdout") {
    return "standard output";
  }
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0) {
    return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  }
  std::error_code error;
  const auto path = fs::weakly_canonical(fs::absolute(name, error), error);
  return "path " + (error ? name : path.string());
}

std::string Extension(OutputKind kind, AsmDialect dialect) {
  switch (kind) {
    case OutputKind::InputBmp:
      return ".input.bmp";
    case OutputKind::WorkBmp:
      return ".work.bmp";
    case OutputKind::Prg:
    case OutputKind::RunPrg:
      return ".prg";
    case OutputKind::Bmp:
      return ".bmp";
    case OutputKind::CSource:
      return ".c";
    case OutputKind::Png:
      return ".png";
    case OutputKind::Petmate:
      return ".petmate";
    case OutputKind::Seq:
      return ".seq";
    case OutputKind::Asm:
      return dialect == AsmDialect::Acme ? ".a" : dialect == AsmDialect::Ca65 ? ".s" : ".asm";
  }
  return "";
}

// A picture found for a batch: where it is read from and its name under
// the output folder, without an extension.
struct Found {
  std::string input;
  fs::path name;
  std::string problem;
};

bool Hidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

// The pictures in a folder, in name order; a folder that cannot be read is
// one failed entry.
void FindPictures(const fs::path& folder, bool recursive, std::vector<Found>& found) {
  std::vector<Found> here;
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied,
                                        error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const fs::directory_entry& entry = *walk;
    if (Hidden(entry.path())) {
      walk.disable_recursion_pending();
      continue;
    }
    std::error_code kindError;
    if (entry.is_directory(kindError)) {
      if (!recursive) {
        walk.disable_recursion_pending();
      }
      continue;
    }
    if (entry.is_regular_file(kindError) && HasPictureExtension(entry.path().filename().string())) {
      here.push_back(
          {entry.path().string(), entry.path().lexically_relative(folder).replace_extension(), {}});
    }
  }
  if (error) {
    found.push_back({folder.string(), folder.filename(), "cannot read folder: " + error.message()});
  }
  std::ranges::sort(here, {}, &Found::input);
  found.insert(found.end(), here.begin(), here.end());
}

std::variant<std::vector<Job>, PlanError> PlanOnePicture(const CliRequest& request) {
  const std::string& input = request.inputs.front();
  std::error_code error;
  if (input != "-" && fs::is_directory(input, error)) {
    return PlanError{"'" + input +
                     "' is a folder: give --out-dir DIR and --formats LIST to convert the "
                     "pictures in it"};
  }
  const std::string inputIdentity = input == "-" ? std::string() : Identity(input);
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const NamedOutput& output = request.files[i];
    const std::string identity = Identity(output.file);
    if (identity == inputIdentity) {
      return PlanError{std::string("--") + OutputKindName(output.kind) +
                       " names the input picture '" + input + "'"};
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (Identity(request.files[j].file) == identity) {
        return PlanError{std::string("--") + OutputKindName(request.files[j].kind) + " and --" +
                         OutputKindName(output.kind) + " name the same file ('" + output.file +
                         "')"};
      }
    }
  }
  std::vector<NamedOutput> outputs = request.files;
  std::ranges::stable_sort(outputs, {}, &NamedOutput::kind);  // the order files are written in
  return std::vector<Job>{{input, std::move(outputs), {}}};
}

std::variant<std::vector<Job>, PlanError> PlanBatch(const CliRequest& request) {
  std::vector<Found> found;
  bool standardInput = false;
  for (const std::string& input : request.inputs) {
    std::error_code error;
    if (input == "-") {
      if (standardInput) {
        return PlanError{"- is given twice: standard input can be read once"};
      }
      standardInput = true;
      found.push_back({input, "stdin", {}});
    } else if (fs::is_directory(input, error)) {
      FindPictures(input, request.recursive, found);
    } else {
      found.push_back({input, fs::path(input).filename().replace_extension(), {}});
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
    if (picture.problem.empty()) {
      for (const OutputKind kind : request.formats) {
        const fs::path file = fs::path(request.outDir) /
                              (picture.name.string() + Extension(kind, request.asmDialect));
        const std::string identity = Identity(file.string());
        if (const auto read = inputs.find(identity); read != inputs.end()) {
          return PlanError{std::string("the ") + OutputKindName(kind) + " file of '" +
                           picture.input + "' would overwrite the picture '" + read->second + "'"};
        }
        const auto [other, added] = writers.emplace(identity, &picture);
        if (!added) {
          return PlanError{"'" + other->second->input + "' and '" + picture.input +
                           "' would both write '" + file.string() + "'"};
        }
        job.outputs.push_back({kind, file.string()});
      }
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace

std::variant<std::vector<Job>, PlanError> PlanJobs(const CliRequest& request) {
  return request.Batch() ? PlanBatch(request) : PlanOnePicture(request);
}

}  // namespace glyphmill
