/* A test shim for glyphmill-cli, loaded with LD_PRELOAD: every flush to disk
   first leaves a mark (the file named in GLYPHMILL_FSYNC_MARK) and then takes
   three seconds, so a test can interrupt a save while its temporary file
   exists. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int fsync(int fd) {
  const char* mark = getenv("GLYPHMILL_FSYNC_MARK");
  if (mark != NULL) {
    const int made = open(mark, O_WRONLY | O_CREAT, 0600);
    if (made >= 0) {
      close(made);
    }
  }
  sleep(3);
  int (*real)(int) = NULL;
  void* symbol = dlsym(RTLD_NEXT, "fsync");
  memcpy(&real, &symbol, sizeof real);
  return real != NULL ? real(fd) : 0;
}
