// SPDX-License-Identifier: GPL-3.0-or-later
// Built into the ThreadSanitizer build only. QProcess starts its children with the C library's
// clone() in the manner of vfork (the child shares the parent's memory until it execs), and the
// sanitizer runtime's clone() interceptor aborts on that ("CHECK failed ... thr->slot"). This
// clone() takes the interceptor's place and goes straight to the C library: the child only
// execs, so there is nothing in it for the sanitizer to follow.
#include <dlfcn.h>

#include <cstdarg>

extern "C" {

// Referenced by the link (-u) so that the linker takes this file from the library.
int tavox_clone_passthrough = 0;

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  va_list more;
  va_start(more, arg);
  void* parent_tid = va_arg(more, void*);
  void* tls = va_arg(more, void*);
  void* child_tid = va_arg(more, void*);
  va_end(more);
  using CloneFn = int (*)(int (*)(void*), void*, int, void*, ...);
  static const auto real = reinterpret_cast<CloneFn>(dlsym(RTLD_NEXT, "clone"));
  return real(fn, stack, flags, arg, parent_tid, tls, child_tid);
}

}  // extern "C"
