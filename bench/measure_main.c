/* Runs a program and writes what it cost into a file:
     measure RESULT PROGRAM [ARGUMENT...]
   RESULT gets "<ms> <peak KiB> <exit code>": the wall time from the start
   to the end of PROGRAM, and the largest resident set of PROGRAM and of
   every process it started and waited for (the kernel keeps that mark
   across exec and passes it up as children are reaped; -1 for an exit code
   when it did not end by itself). Linked statically and started afresh, it
   is small when it forks, so the child's mark starts near zero rather than
   at the size of the benchmark that started it. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Ms(const struct timespec* t) { return t->tv_sec * 1e3 + t->tv_nsec / 1e6; }

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return 1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  FILE* out = fopen(argv[1], "w");
  if (out == NULL) return 1;
  fprintf(out, "%.6f %ld %d\n", Ms(&end) - Ms(&start), usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return fclose(out) == 0 ? 0 : 1;
}
