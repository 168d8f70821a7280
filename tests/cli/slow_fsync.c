/* A test shim for glyphmill-cli, loaded with LD_PRELOAD: every flush to disk
   (and, with GLYPHMILL_RENAME_MARK set, every rename) first leaves a mark
   (the file named in GLYPHMILL_FSYNC_MARK or GLYPHMILL_RENAME_MARK) and then
   takes three seconds, so a test can interrupt a save while its temporary
   file is written, or while it has a name of its own.
   With GLYPHMILL_CALL_LOG set, every fsync, syncfs and rename is written as
   a line to that file, in the order of the calls; with GLYPHMILL_SYNCFS_EIO
   set, syncfs fails as a failing disk makes it fail. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void MarkAndWait(const char* variable) {
  const char* mark = getenv(variable);
  if (mark == NULL) {
    return;
  }
  const int made = open(mark, O_WRONLY | O_CREAT, 0600);
  if (made >= 0) {
    close(made);
  }
  sleep(3);
}

static void Log(const char* call) {
  const char* log = getenv("GLYPHMILL_CALL_LOG");
  if (log == NULL) {
    return;
  }
  const int file = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (file >= 0) {
    const ssize_t written = write(file, call, strlen(call));
    (void)written;
    close(file);
  }
}

static void* Real(const char* name) {
  return dlsym(RTLD_NEXT, name);
}

int fsync(int fd) {
  Log("fsync\n");
  MarkAndWait("GLYPHMILL_FSYNC_MARK");
  int (*real)(int) = NULL;
  void* symbol = Real("fsync");
  memcpy(&real, &symbol, sizeof real);
  return real != NULL ? real(fd) : 0;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  Log("rename\n");
  MarkAndWait("GLYPHMILL_RENAME_MARK");
  int (*real)(int, const char*, int, const char*) = NULL;
  void* symbol = Real("renameat");
  memcpy(&real, &symbol, sizeof real);
  return real != NULL ? real(fromFolder, from, toFolder, to) : -1;
}

int syncfs(int fd) {
  Log("syncfs\n");
  if (getenv("GLYPHMILL_SYNCFS_EIO") != NULL) {
    errno = EIO;
    return -1;
  }
  int (*real)(int) = NULL;
  void* symbol = Real("syncfs");
  memcpy(&real, &symbol, sizeof real);
  return real != NULL ? real(fd) : -1;
}
