/* A test shim for glyphmill-cli, loaded with LD_PRELOAD: every write to a
   file in the folder named in GLYPHMILL_WATCH_FOLDER (named or not yet)
   appends the file's permission bits at that moment, in octal, to the file
   named in GLYPHMILL_WATCH_LOG, so a test can see how open a file was while
   its content went in. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static void Note(int fd) {
  const char* folder = getenv("GLYPHMILL_WATCH_FOLDER");
  const char* log = getenv("GLYPHMILL_WATCH_LOG");
  if (folder == NULL || log == NULL) {
    return;
  }
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  struct stat status;
  if (length <= 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return;
  }
  path[length] = '\0';
  const size_t folderLength = strlen(folder);
  if (strncmp(path, folder, folderLength) != 0 || path[folderLength] != '/') {
    return;
  }
  const int out = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (out >= 0) {
    char line[32];
    const int size = snprintf(line, sizeof line, "%o\n", (unsigned)(status.st_mode & 07777));
    syscall(SYS_write, out, line, (size_t)size);
    close(out);
  }
}

ssize_t write(int fd, const void* data, size_t count) {
  Note(fd);
  return syscall(SYS_write, fd, data, count);
}
