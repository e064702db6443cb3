// Runs a program as on a kernel without memfd_create (before Linux 3.17, or a
// sandbox that forbids it): a seccomp filter makes that one system call fail
// with ENOSYS, as such a kernel does, and everything else runs as usual.
// Usage: without_memfd PROGRAM [ARGS...]. Exits 77 where no filter can be set.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#if defined(__x86_64__)
#define QV_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define QV_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: without_memfd PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
#ifndef QV_AUDIT_ARCH
  std::fputs("without_memfd: no seccomp filter for this architecture\n", stderr);
  return 77;
#else
  sock_filter filter[] = {
      // Calls of another architecture's numbering are left alone.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, QV_AUDIT_ARCH, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_memfd_create, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::perror("without_memfd: seccomp");
    return 77;
  }
  ::execv(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
#endif
}
