/* A test shim for glyphmill-cli, loaded with LD_PRELOAD: every flush to disk
   (and, with GLYPHMILL_RENAME_MARK set, every rename) first leaves a mark
   (the file named in GLYPHMILL_FSYNC_MARK or GLYPHMILL_RENAME_MARK) and then
   takes three seconds, so a test can interrupt a save while its temporary
   file is written, or while it has a name of its own. */
#define _GNU_SOURCE
#include <dlfcn.h>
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

static void* Real(const char* name) {
  return dlsym(RTLD_NEXT, name);
}

int fsync(int fd) {
  MarkAndWait("GLYPHMILL_FSYNC_MARK");
  int (*real)(int) = NULL;
  void* symbol = Real("fsync");
  memcpy(&real, &symbol, sizeof real);
  return real != NULL ? real(fd) : 0;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  MarkAndWait("GLYPHMILL_RENAME_MARK");
  int (*real)(int, const char*, int, const char*) = NULL;
  void* symbol = Real("renameat");
  memcpy(&real, &symbol, sizeof real);
  return real != NULL ? real(fromFolder, from, toFolder, to) : -1;
}
