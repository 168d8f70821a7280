// Default options of the sanitizer runtime, built into every program of a
// sanitizer build (and only there).
//
// intercept_tls_get_addr=0: the runtime of GCC 12 (Debian 12's compiler)
// watches __tls_get_addr to learn where the dynamic TLS blocks of dlopen'ed
// libraries lie, and takes any block that starts 16 bytes into a page for an
// old glibc layout: it then reads the two words before the block as a start
// and a size. Since glibc 2.25 no such header exists, so when an ordinary
// block happens to land at that offset, LeakSanitizer's exit-time scan walks a
// made-up range and its tracer dies with "Tracer caught signal 11" after the
// test has passed. (Seen on a fresh Debian 12 root with glibc 2.36-9+deb12u15:
// "glibc >=2.19 suspected; tls={0x1155 0x800001102}", then the tracer's fault
// at 0x1158.) Switching off only that interception keeps every other
// check; the cost is that a pointer held only in a plugin's dynamic TLS is
// not a root for the leak scan, which can add a false report but hide none.
// Debian 12's clang 14, which builds the fuzz targets, does the same: there
// QtGui and QtCore come with the picture readers' module, their storage is
// dynamic TLS, and the leak check libFuzzer runs took the made-up range.
// GCC 13 and LLVM 17 read the block's bounds from the allocator instead;
// with them this option can go.

extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0:detect_leaks=1";
}
