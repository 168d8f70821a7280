// Leaks in system libraries that the program cannot free, built into every
// program of the sanitizer and fuzzing builds (and only there).
//
// libdbus keeps a 1 KB buffer from the failed session-bus lookup that Qt's
// xcb platform makes on a machine without a desktop session (the window
// tests' X server).
//
// libdav1d: when an AV1 stream is broken so that libheif hands dav1d an empty
// packet, dav1d refuses it ("Input validation check ... failed in
// dav1d_send_data") and libheif's decoder plugin returns the error without
// releasing the packet's reference, which dav1d allocated (40 bytes). The
// reference never reaches our code, so the program has no way to free it.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libdav1d.so\n";
}
